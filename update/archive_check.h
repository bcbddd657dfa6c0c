// What a downloaded archive may hold before it is kept, and what its check found.
#pragma once

#include <cstdint>
#include <string_view>

namespace update {

inline constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;

// The release archives hold a few MiB: a program, its libraries and its
// texts. The bounds leave them a wide margin, yet a hostile archive (a zip
// bomb: kilobytes that inflate to gigabytes) is refused after a second or
// two of reading and never fills memory or disk, since nothing is unpacked
// anywhere: each entry is only read through.
inline constexpr std::uint64_t kMaxEntryBytes = 64 * kMebibyte;      // one file, unpacked
inline constexpr std::uint64_t kMaxUnpackedBytes = 256 * kMebibyte;  // all files together, unpacked
inline constexpr std::uint64_t kMaxEntries = 4096;                   // files (folders count) in one archive
// A Debian package's control member holds a few text files of some KiB.
inline constexpr std::uint64_t kMaxControlMemberBytes = kMebibyte;

// The bounds of one check; tests make them small.
struct ArchiveLimits {
  std::uint64_t maxEntryBytes = kMaxEntryBytes;
  std::uint64_t maxUnpackedBytes = kMaxUnpackedBytes;
  std::uint64_t maxEntries = kMaxEntries;
  std::uint64_t maxControlMemberBytes = kMaxControlMemberBytes;
};

// What the check of an archive found; only Sound lets it be kept.
enum class [[nodiscard]] ArchiveVerdict {
  Sound,       // whole, every entry read through and as its checksum says, inside the bounds, every name safe
  NotWhole,    // not an archive of that kind, cut short, or with bytes its index does not account for
  Damaged,     // an entry's data differs from its checksum or size, or cannot be unpacked
  TooLarge,    // an entry, all entries together or their number over the bounds
  UnsafeName,  // an entry named with an absolute path, a drive, or ".." that climbs out of its folder
  ReadFailed,  // the archive's own bytes could not be read back
};

// The enumerator's name, for test messages and diagnostics.
const char* ArchiveVerdictName(ArchiveVerdict verdict);

// Whether an entry's name stays inside the folder it is unpacked into, on
// Linux and on Windows alike: not empty, not starting with "/" or "\",
// no ":" (a drive, or a Windows stream), no ".." between separators
// ("/" or "\"). "." and "./" prefixes, as tar writes them, are fine.
bool IsSafeEntryName(std::string_view name);

}  // namespace update
