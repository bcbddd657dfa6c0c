// The per-user settings folder: where the environment puts it, and how it is made.
#include "sysio/user_folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/file_modes.h"
#include "tests/support/temp_settings_dir.h"

namespace sysio {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

// On Windows the settings folder is APPDATA joined with "Letterloom", with no separator doubled.
TEST(UserSettingsFolder, IsLetterloomInAppData) {
  fake::ScopedEnvironment appData("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
  EXPECT_EQ(UserSettingsFolder(), "C:\\Users\\u\\AppData\\Roaming\\Letterloom");
}

#else

// The XDG base directory rules: XDG_CONFIG_HOME when absolute, else ~/.config.
TEST(UserSettingsFolder, FollowsTheXdgRules) {
  // An empty configHome means the variable is set but empty; nullopt means it is not set at all.
  struct Case {
    const char* name;
    std::optional<std::string> configHome;
    std::string expected;
  };
  const Case cases[] = {
      {"absolute XDG_CONFIG_HOME", "/cfg/here", "/cfg/here/letterloom"},
      {"its trailing slash kept single", "/cfg/", "/cfg/letterloom"},
      {"relative XDG_CONFIG_HOME is ignored", "cfg/here", "/home/someone/.config/letterloom"},
      {"empty XDG_CONFIG_HOME", "", "/home/someone/.config/letterloom"},
      {"no XDG_CONFIG_HOME", std::nullopt, "/home/someone/.config/letterloom"},
  };
  // HOME is fixed so that the ~/.config fallback expands to a known path in every row.
  fake::ScopedEnvironment home("HOME", "/home/someone");
  for (const Case& c : cases) {
    // The variable is set anew for each row before UserSettingsFolder reads it.
    fake::ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(UserSettingsFolder(), c.expected) << c.name;
  }
}

#endif

// MakeUserFolder creates every missing level, here both "config" and "letterloom", with no group
// or other bits on POSIX. Called again on a folder that exists, it succeeds and leaves the
// folder's contents alone.
TEST(MakeUserFolder, MakesTheMissingFoldersPrivateAndKeepsAnExistingOne) {
  fake::TempDir base;
  const std::string folder = (base.Root() / "config" / "letterloom").string();
  ASSERT_TRUE(MakeUserFolder(folder).ok());
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  EXPECT_EQ(fake::ModeOf(folder) & 0077, 0u) << "a new folder is its user's alone";
  EXPECT_EQ(fake::ModeOf(base.Root() / "config") & 0077, 0u);
  // The folder is widened to 0750 before the second call, so the test can see that an existing
  // mode is kept rather than reset to private.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
#endif
  fake::WriteWholeFile(folder + "/kept", "x");
  EXPECT_TRUE(MakeUserFolder(folder).ok());
  EXPECT_EQ(fake::ReadWholeFile(folder + "/kept"), "x");
#ifndef _WIN32
  EXPECT_EQ(fake::ModeOf(folder), 0750u) << "an existing folder keeps its mode";
#endif
}

// A regular file at the path gives ENOTDIR. A path below that file fails with a nonempty message
// whose code is not checked. An empty path gives ENOENT. The file in the way keeps its bytes.
TEST(MakeUserFolder, NamesTheCauseWhenAFileStandsInTheWay) {
  fake::TempDir base;
  fake::WriteWholeFile(base.File("config"), "not a folder");
  EXPECT_EQ(MakeUserFolder(base.File("config")).code(), ENOTDIR);
  const IoStatus below = MakeUserFolder((base.Root() / "config" / "letterloom").string());
  EXPECT_FALSE(below.ok());
  EXPECT_FALSE(below.Text().empty());
  EXPECT_EQ(MakeUserFolder("").code(), ENOENT);
  EXPECT_EQ(fake::ReadWholeFile(base.File("config")), "not a folder");
}

}  // namespace
}  // namespace sysio
