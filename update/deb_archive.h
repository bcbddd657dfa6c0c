// The check that a downloaded body is a sound Debian binary package, read as dpkg-deb reads one.
#pragma once

#include <cstdint>
#include <string_view>

#include "update/archive_check.h"
#include "update/read_at.h"

namespace update {

// What the `size` bytes that `readAt` delivers are, as a Debian binary
// package. NotWhole unless they follow the rules dpkg-deb applies before
// it unpacks anything:
//   - an ar archive: "!<arch>\n", then members, each a 60-byte header
//     (name, decimal size, "`\n") and its data, padded to an even offset;
//   - the first member is debian-binary, whose first line is a format
//     version 2.x ("2.0\n");
//   - then control.tar, bare or compressed (.gz, .xz, .zst), then data.tar
//     (also .bz2, .lzma); members named "_..." may stand between them, any
//     other member is refused, as are a second control.tar or a data.tar
//     before it;
//   - each compressed or bare tar member starts with its format's
//     signature;
//   - the sizes agree with the file: every header and member lies within
//     it, and data.tar (with its padding byte) ends exactly where the file
//     does, so a body cut short or one with bytes the headers do not
//     account for is refused.
// Then the members are read as far as this program can without a
// decompressor of its own for every format:
//   - control.tar may take limits.maxControlMemberBytes at most (TooLarge);
//   - a bare or gzip tar (control or data) is read through: gzip's CRC-32
//     and length, every tar header's checksum, the tar's end blocks
//     (Damaged when one fails or the data stops early), every name
//     (UnsafeName by IsSafeEntryName, GNU long names and pax paths too),
//     every size and their sum within limits (TooLarge); a control.tar
//     must hold a "control" file (NotWhole);
//   - an xz member is checked as a whole stream without unpacking it: the
//     stream header and footer and their CRC-32s, the index and its CRC-32,
//     the blocks filling the space the index gives them (Damaged); the
//     sizes the index records must keep within limits (TooLarge);
//   - zstd, bzip2 and lzma members are taken by their signature alone.
// ReadFailed when readAt failed. Nothing is written anywhere; memory stays
// within a few buffers of 64 KiB.
ArchiveVerdict CheckDebianPackage(std::uint64_t size, const ReadAtFn& readAt, const ArchiveLimits& limits = {});

// The same for bytes in memory.
ArchiveVerdict CheckDebianPackage(std::string_view bytes, const ArchiveLimits& limits = {});

}  // namespace update
