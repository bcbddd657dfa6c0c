// The soundness check of a Linux update package: ar layouts, the tars inside read through, packages dpkg-deb builds.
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
using testing_update::ControlTar;
using testing_update::DataTar;
using testing_update::Gzip;
using testing_update::MakeAr;
using testing_update::MakeTar;
using testing_update::SmallPackageMembers;
using testing_update::TarEntry;
using testing_update::Xz;
using testing_update::XzLike;
using update::ArchiveVerdict;

// Printing both verdict names with the case's name shows which row of a table failed and what the
// check returned instead.
void ExpectVerdict(ArchiveVerdict actual, ArchiveVerdict expected, const std::string& name) {
  EXPECT_EQ(actual, expected) << name << ": " << update::ArchiveVerdictName(actual) << " instead of "
                              << update::ArchiveVerdictName(expected);
}

// The small package with `change` made to its members.
template <typename Change>
std::string Changed(Change change) {
  // Members 0, 1 and 2 are debian-binary, control.tar.gz and data.tar.xz, so the changes below
  // index them that way. MakeAr writes each member's true size unless the change fills in its size
  // field.
  std::vector<ArMember> members = SmallPackageMembers();
  change(members);
  return MakeAr(members);
}

// A gzip data member of odd size, so that the archive ends in ar's padding byte.
std::string OddGzipDataTar() {
  // Each try lengthens the note's name by one byte. That changes the tar header and so the gzip
  // output, until the member's length is odd and MakeAr has to append its '\n' padding byte.
  for (std::string extra;; extra += "x") {
    std::string member = Gzip(MakeTar({{"./usr/", "", '5'}, {"./usr/share/doc/letterloom/note" + extra, "a note"}}));
    if (member.size() % 2 == 1) return member;
  }
}

// Each layout here must come back Sound.
TEST(CheckDebianPackage, AcceptsTheLayoutsDpkgDebReads) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case accepted[] = {
      {"small package", testing_update::SmallDebianPackage()},
      {"names closed by GNU's slash",
       Changed([](auto& m) { m[0].name = "debian-binary/"; m[1].name = "control.tar.gz/"; m[2].name = "data.tar.xz/"; })},
      {"optional members around control.tar",
       Changed([](auto& m) {
         // Inserted at 1, then at 3, the optional members end up between debian-binary and
         // control.tar.gz, and again between control.tar.gz and data.tar.xz.
         m.insert(m.begin() + 1, {"_gpgorigin", "signature", ""});
         m.insert(m.begin() + 3, {"_extra", "x", ""});
       })},
      {"xz control, zstd data", Changed([](auto& m) {
         m[1] = {"control.tar.xz", Xz(ControlTar()), ""};
         // The explicit length of 9 keeps every byte of the string, including the non-text ones.
         // Both this zstd member and the bzip2 one below are only a few bytes, yet are expected to
         // be Sound, so such data members must pass without being unpacked.
         m[2] = {"data.tar.zst", std::string("\x28\xb5\x2f\xfd data", 9), ""};
       })},
      {"bare tars", Changed([](auto& m) {
         m[1] = {"control.tar", ControlTar(), ""};
         m[2] = {"data.tar", DataTar(), ""};
       })},
      {"gzip data of odd size, then the padding byte", Changed([](auto& m) { m[2] = {"data.tar.gz", OddGzipDataTar(), ""}; })},
      {"bzip2 data", Changed([](auto& m) { m[2] = {"data.tar.bz2", "BZh91AY&SY", ""}; })},
  };
  for (const Case& c : accepted) ExpectVerdict(update::CheckDebianPackage(c.bytes), ArchiveVerdict::Sound, c.name);
}

TEST(CheckDebianPackage, RefusesWhatDpkgDebWouldNotOpen) {
  // The whole package is the base for the header byte broken below, the trailing bytes and every
  // cut prefix.
  const std::string whole = testing_update::SmallDebianPackage();
  std::string headerEndBroken = whole;
  // The offset is 130: 8 bytes of "!<arch>\n", debian-binary's 60-byte header and its 4 bytes
  // "2.0\n" (even, so no padding), then 58 bytes into the next header, where its "`\n" ends.
  headerEndBroken[8 + 60 + 4 + 58] = '!';  // the "`" closing control.tar.gz's header
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each of these breaks the ar layout, the member order, the format version or the control member
  // itself. All must be NotWhole, not Damaged.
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
      {"control.tar.gz holding no gzip stream", Changed([](auto& m) { m[1] = {"control.tar.gz", XzLike(412), ""}; })},
      {"a bare data.tar without the tar signature", Changed([](auto& m) { m[2] = {"data.tar", XzLike(2048), ""}; })},
      {"control.tar compressed as only data may be", Changed([](auto& m) { m[1] = {"control.tar.bz2", "BZh9", ""}; })},
      {"a control tar without its control file",
       Changed([](auto& m) { m[1].data = Gzip(MakeTar({{"./md5sums", "0123 usr/x\n"}})); })},
  };
  // Every refused case must be reported as NotWhole specifically.
  for (const Case& c : refused) ExpectVerdict(update::CheckDebianPackage(c.bytes), ArchiveVerdict::NotWhole, c.name);
  // Cut anywhere, the package is refused: a download that stopped early is never kept.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // Every prefix from 0 bytes to one byte short of the whole package is tried. ASSERT stops at
    // the first length that passes, so the output names one cut.
    ASSERT_NE(update::CheckDebianPackage(std::string_view(whole).substr(0, size)), ArchiveVerdict::Sound)
        << "cut at " << size;
  }
}

// Packages whose ar layout holds: only reading the members finds the fault.
TEST(CheckDebianPackage, ReadsTheMembersThroughWithinTheirBounds) {
  // These are the unchanged members. flippedAt takes its bytes by value, so each case flips the
  // lowest bit of its own copy.
  const std::string control = Gzip(ControlTar());
  const std::string data = Xz(DataTar());
  const auto flippedAt = [](std::string bytes, std::size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
  };
  // This returns a change that replaces the data member with a gzipped tar of `entries`.
  const auto dataTarGz = [](const std::vector<TarEntry>& entries) {
    return [entries](std::vector<ArMember>& m) { m[2] = {"data.tar.gz", Gzip(MakeTar(entries)), ""}; };
  };
  std::string badChecksum = DataTar();
  // Byte 20 is NUL padding after "./usr/" in the name field. It becomes 0x01 while the stored
  // checksum still counts it as 0, so the header no longer adds up.
  badChecksum[20] ^= 0x01;  // a byte of the first header's name
  // Dropping the last 1024 bytes removes exactly the two zero blocks that end the tar.
  const std::string withoutEnd = DataTar().substr(0, DataTar().size() - 1024);
  std::string noise;  // bytes that gzip cannot make smaller
  // The fixed seed makes the noise the same on every run. Taking each state's top byte gives data
  // that gzip barely shrinks, so the control member stays large against the 512-byte control bound
  // below.
  for (std::uint32_t x = 1; noise.size() < 4000;) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  std::string paxPath = "30 path=../../etc/cron.d/x\n";
  // A pax record's length counts its own digits. The record is 27 bytes ("30 " 3, "path=" 5, the
  // path 18, '\n' 1), so "30" becomes "27" and the length still has two digits.
  paxPath = std::to_string(paxPath.size()) + paxPath.substr(2);
  // The content is one byte over small.maxUnpackedBytes. The xz index records that size.
  const std::string xzOverLimit = Xz(std::string(2 * 1024 * 1024 + 1, 't'));
  update::ArchiveLimits small;
  small.maxEntryBytes = 1024 * 1024;
  small.maxUnpackedBytes = 2 * 1024 * 1024;
  // These bounds are small enough that the cases below cross them with a few MiB.
  small.maxControlMemberBytes = 512;
  struct Case {
    const char* name;
    std::string bytes;
    ArchiveVerdict verdict;
  };
  // Every layout here holds, so each verdict below can only come from reading the member's
  // contents.
  const Case cases[] = {
      {"gzip's CRC broken", Changed([&](auto& m) { m[1].data = flippedAt(control, control.size() - 6); }),
       ArchiveVerdict::Damaged},
      {"gzip's deflate data broken", Changed([&](auto& m) { m[1].data = flippedAt(control, 20); }),
       ArchiveVerdict::Damaged},
      {"gzip stream cut short, sizes agreeing", Changed([&](auto& m) { m[1].data = control.substr(0, control.size() - 9); }),
       ArchiveVerdict::Damaged},
      {"a tar header's checksum broken", Changed([&](auto& m) { m[2] = {"data.tar.gz", Gzip(badChecksum), ""}; }),
       ArchiveVerdict::Damaged},
      {"a tar without its end blocks", Changed([&](auto& m) { m[2] = {"data.tar.gz", Gzip(withoutEnd), ""}; }),
       ArchiveVerdict::Damaged},
      {"a control member over its bound", Changed([&](auto& m) { m[1].data = Gzip(ControlTar(noise)); }),
       ArchiveVerdict::TooLarge},
      {"a data file over the entry bound",
       Changed(dataTarGz({{"./usr/big", std::string(1024 * 1024 + 1, 'b')}})), ArchiveVerdict::TooLarge},
      {"data files over the total bound",
       Changed(dataTarGz({{"./a", std::string(800000, 'a')}, {"./b", std::string(800000, 'b')}, {"./c", std::string(800000, 'c')}})),
       ArchiveVerdict::TooLarge},
      {"gzip that inflates past the bound after the tar's end",
       Changed([&](auto& m) { m[2] = {"data.tar.gz", Gzip(DataTar() + std::string(3 * 1024 * 1024, '\0')), ""}; }),
       ArchiveVerdict::TooLarge},
      {"a name that climbs out", Changed(dataTarGz({{"./usr/../../etc/passwd", "x"}})), ArchiveVerdict::UnsafeName},
      {"an absolute name", Changed(dataTarGz({{"/etc/passwd", "x"}})), ArchiveVerdict::UnsafeName},
      {"a GNU long name that climbs out",
       Changed(dataTarGz({{"././@LongLink", "../../etc/passwd", 'L'}, {"./harmless", "x"}})), ArchiveVerdict::UnsafeName},
      {"a pax path that climbs out", Changed(dataTarGz({{"./PaxHeaders/x", paxPath, 'x'}, {"./harmless", "x"}})),
       ArchiveVerdict::UnsafeName},
      {"a hard link out of the folder", Changed(dataTarGz({{"./usr/link", "", '1', "../../etc/shadow"}})),
       ArchiveVerdict::UnsafeName},
      {"a symbolic link may point anywhere", Changed(dataTarGz({{"./usr/link", "", '2', "/usr/lib/x"}})),
       ArchiveVerdict::Sound},
      {"xz: the index's CRC broken", Changed([&](auto& m) { m[2].data = flippedAt(data, data.size() - 13); }),
       ArchiveVerdict::Damaged},
      {"xz: the footer's CRC broken", Changed([&](auto& m) { m[2].data = flippedAt(data, data.size() - 12); }),
       ArchiveVerdict::Damaged},
      {"xz: the header's flags broken", Changed([&](auto& m) { m[2].data = flippedAt(data, 7); }),
       ArchiveVerdict::Damaged},
      {"xz: four bytes more in the blocks", Changed([&](auto& m) { m[2].data = data.substr(0, 40) + "abcd" + data.substr(40); }),
       ArchiveVerdict::Damaged},
      {"xz: four bytes fewer in the blocks", Changed([&](auto& m) { m[2].data = data.substr(0, 40) + data.substr(44); }),
       ArchiveVerdict::Damaged},
      {"xz: recording more than the bound", Changed([&](auto& m) { m[2].data = xzOverLimit; }),
       ArchiveVerdict::TooLarge},
  };
  // These cases use the small limits, not the defaults.
  for (const Case& c : cases) ExpectVerdict(update::CheckDebianPackage(c.bytes, small), c.verdict, c.name);
}

TEST(CheckDebianPackage, AFailedReadIsReadFailed) {
  const std::string whole = testing_update::SmallDebianPackage();
  // This form of the check takes the package's size and a reader of (offset, buffer, length). An
  // empty optional from the reader means the read failed, which must give ReadFailed, not a
  // verdict on the bytes.
  ExpectVerdict(update::CheckDebianPackage(whole.size(),
                                           [](std::uint64_t, char*, std::size_t) { return std::optional<std::size_t>(); }),
                ArchiveVerdict::ReadFailed, "every read fails");
}

#ifndef _WIN32

// Packages as dpkg-deb itself builds them, with each of its compressions,
// and the small package of the tests, which dpkg-deb reads whole.
TEST(CheckDebianPackage, AcceptsPackagesBuiltByDpkgDebAndRefusesThemCut) {
  // Without dpkg-deb at its fixed path, the test is skipped rather than failed.
  if (::access(testing_update::kDpkgDebPath, X_OK) != 0) GTEST_SKIP() << "dpkg-deb is missing";
  fake::TempDir dir;
  // A package is built once per compression that BuildDebianPackage passes to dpkg-deb's -Z.
  for (const char* compression : {"xz", "gzip", "zstd", "none"}) {
    SCOPED_TRACE(compression);
    std::string error;
    const std::string path = testing_update::BuildDebianPackage(dir, "2.1-1", compression, error);
    ASSERT_FALSE(path.empty()) << error;
    const std::string deb = fake::ReadWholeFile(path);
    ExpectVerdict(update::CheckDebianPackage(deb), ArchiveVerdict::Sound, "whole");
    // 70 is two bytes into debian-binary's data (8 magic bytes plus a 60-byte header). The others
    // are empty, half and one byte short.
    for (std::size_t size : {std::size_t{0}, std::size_t{70}, deb.size() / 2, deb.size() - 1}) {
      EXPECT_NE(update::CheckDebianPackage(std::string_view(deb).substr(0, size)), ArchiveVerdict::Sound)
          << "cut at " << size;
    }
  }
  const std::string small = dir.File("small.deb");
  fake::WriteWholeFile(small, testing_update::SmallDebianPackage());
  fake::ProgramStreams streams;
  streams.output = dir.File("contents.tar");
  streams.errors = dir.File("errors.log");
  // --fsys-tarfile writes the data tar to standard output, which goes to contents.tar. Equal to
  // DataTar(), it shows that dpkg-deb decodes the hand-made xz stream to the same bytes.
  EXPECT_EQ(fake::RunProgram(testing_update::kDpkgDebPath, {"--fsys-tarfile", small}, streams).exitCode, 0)
      << fake::ReadWholeFile(streams.errors);
  // EXPECT_TRUE on == keeps a failure from printing both binary tars.
  EXPECT_TRUE(fake::ReadWholeFile(streams.output) == DataTar());
}

#endif

}  // namespace
