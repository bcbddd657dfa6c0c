// The soundness check of a downloaded zip: libzip's consistency checks, every entry read through, bounds and names.
#include "update/zip_archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/zip_fixture.h"
#include "tests/update/archive_fixture.h"

namespace {

using testing_update::Deflated;
using testing_update::MakeZipOf;
using testing_update::Stored;
using testing_update::ZerosBomb;
using testing_update::ZipEntry;
using update::ArchiveVerdict;

constexpr std::uint32_t kMebibyte = 1u << 20;

void ExpectVerdict(ArchiveVerdict actual, ArchiveVerdict expected, const std::string& name) {
  EXPECT_EQ(actual, expected) << name << ": " << update::ArchiveVerdictName(actual) << " instead of "
                              << update::ArchiveVerdictName(expected);
}

TEST(CheckZipArchive, AcceptsOnlyAWholeArchiveWithEntries) {
  const std::string whole = fake::UpdateArchive();
  ExpectVerdict(update::CheckZipArchive(whole), ArchiveVerdict::Sound, "whole");
  const std::string middleDropped = whole.substr(0, 100) + whole.substr(200);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case refused[] = {
      {"empty body", ""},
      {"cut at a third", whole.substr(0, whole.size() / 3)},
      {"cut in the central directory", whole.substr(0, whole.size() - 40)},
      {"last byte missing", whole.substr(0, whole.size() - 1)},
      {"bytes missing in the middle", middleDropped},
      {"archive without entries", fake::MakeZip({})},
      {"not an archive", std::string(4096, 'x')},
      {"an error page", "<html><body>502 Bad Gateway</body></html>"},
  };
  for (const Case& c : refused) ExpectVerdict(update::CheckZipArchive(c.bytes), ArchiveVerdict::NotWhole, c.name);
}

// Archives that libzip's consistency check opens: only reading each entry
// through finds what is wrong with them.
TEST(CheckZipArchive, ReadsEveryEntryThroughWithinItsBounds) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::vector<ZipEntry> sound = {Stored("letterloom/README.txt", "Letterloom 2.1\r\n"),
                                       Deflated("letterloom/notes.txt", text)};
  const auto flipped = [](std::vector<ZipEntry> entries, std::size_t index, std::size_t at) {
    std::string zip = MakeZipOf(entries);
    zip[testing_update::ZipDataOffset(entries, index) + at] ^= 0x20;
    return zip;
  };
  std::vector<ZipEntry> wrongCrc = sound;
  wrongCrc[1].crc ^= 1;
  std::vector<ZipEntry> sizeTooSmall = sound;
  sizeTooSmall[1].size -= 1;
  std::vector<ZipEntry> sizeTooLarge = sound;
  sizeTooLarge[0].size += 1;
  // End records that announce more entries than allowed, which libzip would
  // read into memory one by one before any check of ours: refused unread.
  std::string manyAnnounced = MakeZipOf(sound);
  for (std::size_t fromEnd : {14, 13, 12, 11}) manyAnnounced[manyAnnounced.size() - fromEnd] = '\x20';  // 0x2020 entries
  std::string zip64Announced = MakeZipOf(sound);
  const std::size_t endAt = zip64Announced.size() - 22;
  std::string zip64End("PK\x06\x06", 4);
  fake::PutLittleEndian(zip64End, 44, 4);  // the record's size after this field
  fake::PutLittleEndian(zip64End, 0, 4);
  fake::PutLittleEndian(zip64End, 45, 4);  // made by, needed
  fake::PutLittleEndian(zip64End, 0, 4);   // this disk
  fake::PutLittleEndian(zip64End, 0, 4);   // the directory's disk
  for (int half = 0; half < 4; ++half) fake::PutLittleEndian(zip64End, half % 2 == 0 ? 1000000000 : 0, 4);  // entries
  fake::PutLittleEndian(zip64End, 0, 4);
  fake::PutLittleEndian(zip64End, 0, 4);  // directory size
  fake::PutLittleEndian(zip64End, 0, 4);
  fake::PutLittleEndian(zip64End, 0, 4);  // directory offset
  std::string locator("PK\x06\x07", 4);
  fake::PutLittleEndian(locator, 0, 4);
  fake::PutLittleEndian(locator, static_cast<std::uint32_t>(endAt), 4);
  fake::PutLittleEndian(locator, 0, 4);
  fake::PutLittleEndian(locator, 1, 4);
  std::string end = zip64Announced.substr(endAt);
  end.replace(10, 2, "\xff\xff");
  zip64Announced = zip64Announced.substr(0, endAt) + zip64End + locator + end;
  update::ArchiveLimits overZip32;  // more than a plain end record can give
  overZip32.maxEntries = 70000;
  update::ArchiveLimits small;
  small.maxEntryBytes = 4 * kMebibyte;
  small.maxUnpackedBytes = 8 * kMebibyte;
  small.maxEntries = 3;
  struct Case {
    const char* name;
    std::string zip;
    ArchiveVerdict verdict;
    update::ArchiveLimits limits;
  };
  const Case cases[] = {
      {"stored and deflated entries", MakeZipOf(sound), ArchiveVerdict::Sound, small},
      {"a flipped byte in a stored entry", flipped(sound, 0, 3), ArchiveVerdict::Damaged, small},
      {"a flipped byte in a deflated entry", flipped(sound, 1, 40), ArchiveVerdict::Damaged, small},
      {"a CRC that does not match", MakeZipOf(wrongCrc), ArchiveVerdict::Damaged, small},
      {"inflates to more than recorded", MakeZipOf(sizeTooSmall), ArchiveVerdict::Damaged, small},
      {"inflates to less than recorded", MakeZipOf(sizeTooLarge), ArchiveVerdict::Damaged, small},
      {"an entry over the entry bound", MakeZipOf({ZerosBomb("big.bin", 5 * kMebibyte)}), ArchiveVerdict::TooLarge,
       small},
      {"entries over the total bound",
       MakeZipOf({ZerosBomb("a.bin", 3 * kMebibyte), ZerosBomb("b.bin", 3 * kMebibyte),
                  ZerosBomb("c.bin", 3 * kMebibyte)}),
       ArchiveVerdict::TooLarge, small},
      {"a bomb that records a small size", MakeZipOf({ZerosBomb("bomb.bin", 64 * kMebibyte, 1000)}),
       ArchiveVerdict::Damaged, small},
      {"a bomb that records its size of 2 GiB", MakeZipOf({ZerosBomb("bomb.bin", 2048u * kMebibyte)}),
       ArchiveVerdict::TooLarge, update::ArchiveLimits{}},
      {"more entries than allowed",
       MakeZipOf({Stored("a", "1"), Stored("b", "2"), Stored("c", "3"), Stored("d", "4")}), ArchiveVerdict::TooLarge,
       small},
      {"an end record announcing 8224 entries", manyAnnounced, ArchiveVerdict::TooLarge, update::ArchiveLimits{}},
      {"a zip64 end record announcing 10^9 entries", zip64Announced, ArchiveVerdict::TooLarge, overZip32},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    ExpectVerdict(update::CheckZipArchive(c.zip, c.limits), c.verdict, c.name);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
  }
}

TEST(CheckZipArchive, RefusesNamesThatLeaveTheirFolder) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"letterloom/letterloom.exe", true}, {"./letterloom/a.txt", true}, {"a..b/c", true},
      {"..a/b", true},                     {"../x", false},               {"letterloom/../../x", false},
      {"letterloom/..", false},            {"/etc/passwd", false},        {"\\Windows\\x.dll", false},
      {"C:/Windows/x.dll", false},         {"c:x.dll", false},            {"a.txt:stream", false},
      {"..\\x", false},                    {"letterloom\\..\\..\\x", false},
  };
  for (const Case& c : cases) {
    const std::string zip = MakeZipOf({Stored("letterloom/README.txt", "Letterloom 2.1\r\n"), Stored(c.name, "x")});
    ExpectVerdict(update::CheckZipArchive(zip), c.safe ? ArchiveVerdict::Sound : ArchiveVerdict::UnsafeName, c.name);
  }
}

TEST(CheckZipArchive, AFailedReadIsReadFailed) {
  const std::string whole = fake::UpdateArchive();
  ExpectVerdict(update::CheckZipArchive(whole.size(),
                                        [](std::uint64_t, char*, std::size_t) { return std::optional<std::size_t>(); }),
                ArchiveVerdict::ReadFailed, "every read fails");
}

}  // namespace
