// The whole-package test of a Linux update download: ar layouts made in the test, and packages dpkg-deb builds.
#include "update/deb_archive.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_fixture.h"
#include "tests/update/deb_fixture.h"

namespace {

using testing_update::ArMember;
using testing_update::MakeAr;
using testing_update::SmallPackageMembers;
using testing_update::XzLike;

// The small package with `change` made to its members.
template <typename Change>
std::string Changed(Change change) {
  std::vector<ArMember> members = SmallPackageMembers();
  change(members);
  return MakeAr(members);
}

std::string BareTar(std::size_t size) {
  std::string tar(size, '\0');
  tar.replace(257, 6, std::string("ustar\0", 6));
  return tar;
}

TEST(IsDebianPackage, AcceptsTheLayoutsDpkgDebReads) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case accepted[] = {
      {"small package", testing_update::SmallDebianPackage()},
      {"names closed by GNU's slash",
       Changed([](auto& m) { m[0].name = "debian-binary/"; m[1].name = "control.tar.xz/"; m[2].name = "data.tar.xz/"; })},
      {"optional members around control.tar",
       Changed([](auto& m) {
         m.insert(m.begin() + 1, {"_gpgorigin", "signature", ""});
         m.insert(m.begin() + 3, {"_extra", "x", ""});
       })},
      {"gzip control, zstd data", Changed([](auto& m) {
         m[1] = {"control.tar.gz", std::string("\x1f\x8b\x08\x00 rest", 9), ""};
         m[2] = {"data.tar.zst", std::string("\x28\xb5\x2f\xfd data", 9), ""};
       })},
      {"bare tars of even size", Changed([](auto& m) {
         m[1] = {"control.tar", BareTar(1024), ""};
         m[2] = {"data.tar", BareTar(2048), ""};
       })},
      {"bzip2 data", Changed([](auto& m) { m[2] = {"data.tar.bz2", "BZh91AY&SY", ""}; })},
  };
  for (const Case& c : accepted) EXPECT_TRUE(update::IsDebianPackage(c.bytes)) << c.name;
}

TEST(IsDebianPackage, RefusesWhatDpkgDebWouldNotOpen) {
  const std::string whole = testing_update::SmallDebianPackage();
  std::string headerEndBroken = whole;
  headerEndBroken[8 + 60 + 4 + 58] = '!';  // the "`" closing control.tar.xz's header
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case refused[] = {
      {"empty body", ""},
      {"an error page", "<html><body>502 Bad Gateway</body></html>"},
      {"the Windows zip", fake::UpdateArchive()},
      {"ar magic alone", "!<arch>\n"},
      {"control.tar first", Changed([](auto& m) { m.erase(m.begin()); })},
      {"another first member", Changed([](auto& m) { m[0].name = "debian-binary2"; })},
      {"format version 3.0", Changed([](auto& m) { m[0].data = "3.0\n"; })},
      {"format version without its line end", Changed([](auto& m) { m[0].data = "2.0"; })},
      {"format version that is no number", Changed([](auto& m) { m[0].data = "2.x\n"; })},
      {"data.tar before control.tar", Changed([](auto& m) { std::swap(m[1], m[2]); })},
      {"two control members", Changed([](auto& m) { m.insert(m.begin() + 2, m[1]); })},
      {"an unknown member", Changed([](auto& m) { m.insert(m.begin() + 2, {"extra.bin", "x", ""}); })},
      {"no data member", Changed([](auto& m) { m.pop_back(); })},
      {"a member after data.tar", Changed([](auto& m) { m.push_back({"_late", "x", ""}); })},
      {"bytes after data.tar", whole + "trailing"},
      {"data.tar's size over the file",
       Changed([](auto& m) { m[2].size = std::to_string(m[2].data.size() + 10); })},
      {"data.tar's size short of its data", Changed([](auto& m) { m[2].size = std::to_string(m[2].data.size() - 2); })},
      {"control.tar's size two short", Changed([](auto& m) { m[1].size = std::to_string(m[1].data.size() - 2); })},
      {"control.tar's size one over", Changed([](auto& m) { m[1].size = std::to_string(m[1].data.size() + 1); })},
      {"a size that is no number", Changed([](auto& m) { m[1].size = "41x"; })},
      {"a header without its end", headerEndBroken},
      {"control.tar.gz holding no gzip stream", Changed([](auto& m) { m[1].name = "control.tar.gz"; })},
      {"a bare data.tar without the tar signature", Changed([](auto& m) { m[2] = {"data.tar", XzLike(2048), ""}; })},
      {"control.tar compressed as only data may be", Changed([](auto& m) { m[1] = {"control.tar.bz2", "BZh9", ""}; })},
  };
  for (const Case& c : refused) EXPECT_FALSE(update::IsDebianPackage(c.bytes)) << c.name;
  // Cut anywhere, the package is refused: a download that stopped early is never kept.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    ASSERT_FALSE(update::IsDebianPackage(std::string_view(whole).substr(0, size))) << "cut at " << size;
  }
}

TEST(IsDebianPackage, AFailedReadIsNoPackage) {
  const std::string whole = testing_update::SmallDebianPackage();
  EXPECT_FALSE(update::IsDebianPackage(whole.size(), [](std::uint64_t, char*, std::size_t) {
    return std::optional<std::size_t>();
  }));
}

#ifndef _WIN32

// Packages as dpkg-deb itself builds them, with each of its compressions.
TEST(IsDebianPackage, AcceptsPackagesBuiltByDpkgDebAndRefusesThemCut) {
  if (::access(testing_update::kDpkgDebPath, X_OK) != 0) GTEST_SKIP() << "dpkg-deb is missing";
  fake::TempDir dir;
  for (const char* compression : {"xz", "gzip", "zstd", "none"}) {
    SCOPED_TRACE(compression);
    std::string error;
    const std::string path = testing_update::BuildDebianPackage(dir, "2.1-1", compression, error);
    ASSERT_FALSE(path.empty()) << error;
    const std::string deb = fake::ReadWholeFile(path);
    EXPECT_TRUE(update::IsDebianPackage(deb));
    for (std::size_t size : {std::size_t{0}, std::size_t{70}, deb.size() / 2, deb.size() - 1}) {
      EXPECT_FALSE(update::IsDebianPackage(std::string_view(deb).substr(0, size))) << "cut at " << size;
    }
  }
}

#endif

}  // namespace
