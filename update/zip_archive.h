// The check that a downloaded body is a sound zip archive: libzip's consistency checks, then every entry read through.
#pragma once

#include <cstdint>
#include <string_view>

#include "update/archive_check.h"
#include "update/read_at.h"

namespace update {

// What the `size` bytes that `readAt` delivers are, as a zip archive:
//   - NotWhole unless libzip opens them with its consistency checks
//     (ZIP_CHECKCONS: the end record, the central directory and every
//     entry's local header are present and agree) and they hold at least
//     one entry; a body cut short loses its end record or directory;
//   - TooLarge for more than limits.maxEntries entries (as the end record,
//     or the zip64 one, gives them: refused before libzip reads the
//     directory into memory), an entry whose size, as recorded or as read,
//     is over limits.maxEntryBytes, or all of them together over
//     limits.maxUnpackedBytes;
//   - UnsafeName for an entry whose name IsSafeEntryName refuses;
//   - Damaged when an entry cannot be unpacked (an unknown method,
//     encryption, broken compressed data) or what it unpacks to differs
//     from its recorded CRC-32 or size;
//   - ReadFailed when readAt failed;
//   - Sound otherwise. Each entry is inflated into a small buffer and let
//     go, so the check costs reading at most limits.maxUnpackedBytes and no
//     more memory than libzip's index of the entries.
ArchiveVerdict CheckZipArchive(std::uint64_t size, const ReadAtFn& readAt, const ArchiveLimits& limits = {});

// The same for bytes in memory.
ArchiveVerdict CheckZipArchive(std::string_view bytes, const ArchiveLimits& limits = {});

}  // namespace update
