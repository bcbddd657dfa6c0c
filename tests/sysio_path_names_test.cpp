// Splitting and joining paths at the separators of the system the tests run on.
#include "sysio/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace sysio {
namespace {

// One row of the split table: a path and the folder and base name that FolderOf and BaseNameOf are
// expected to give for it.
struct SplitCase {
  const char* path;
  const char* folder;
  const char* name;
};

// A path with no separator has "." as its folder. A root keeps its separator in the folder, so
// "/a.txt" gives "/". A trailing separator gives an empty name, so "dir/" gives "dir" and "".
TEST(PathNames, SplitAtTheLastSeparator) {
  const SplitCase cases[] = {
      {"a.txt", ".", "a.txt"},
      {"/a.txt", "/", "a.txt"},
      {"/home/ann/a.txt", "/home/ann", "a.txt"},
      {"dir/", "dir", ""},
#ifdef _WIN32
      {"C:\\Users\\ann\\a.txt", "C:\\Users\\ann", "a.txt"},
      {"C:\\a.txt", "C:\\", "a.txt"},
      {"C:/data\\mixed/a.txt", "C:/data\\mixed", "a.txt"},
      {"C:a.txt", "C:", "a.txt"},
      {"\\\\server\\share\\a.txt", "\\\\server\\share", "a.txt"},
#else
      {"/odd\\name", "/", "odd\\name"},  // a backslash is part of a POSIX name
#endif
  };
  // Each row checks both functions, and the path streamed on failure shows which row broke.
  for (const SplitCase& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(BaseNameOf(c.path), c.name) << c.path;
  }
}

// JoinPath adds kPathSeparator only when the folder does not already end in a separator: "dir"
// with "a" gives "dir", a separator and "a", while "dir/" with "a" gives "dir/a".
TEST(PathNames, JoinAddsOneSeparator) {
  const std::string separator(1, kPathSeparator);
  EXPECT_EQ(JoinPath("dir", "a"), "dir" + separator + "a");
  EXPECT_EQ(JoinPath("dir/", "a"), "dir/a");
  EXPECT_EQ(WithTrailingSeparator(""), "");
  EXPECT_EQ(WithTrailingSeparator("/"), "/");
#ifdef _WIN32
  EXPECT_EQ(JoinPath("C:\\Temp\\", "a"), "C:\\Temp\\a");
  EXPECT_EQ(JoinPath("C:\\Temp", "a"), "C:\\Temp\\a");
  EXPECT_TRUE(IsPathSeparator('\\'));
#else
  // On POSIX a backslash is part of the name, not a separator, so "odd\\" still gets a slash.
  EXPECT_EQ(JoinPath("odd\\", "a"), "odd\\/a");
  EXPECT_FALSE(IsPathSeparator('\\'));
#endif
}

}  // namespace
}  // namespace sysio
