// The test that a downloaded body is a whole Debian binary package, read as dpkg-deb reads one.
#pragma once

#include <cstdint>
#include <string_view>

#include "update/read_at.h"

namespace update {

// Whether the `size` bytes that `readAt` delivers open as a Debian binary
// package, by the rules dpkg-deb applies before it unpacks anything:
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
// Nothing is decompressed, so a hostile package costs a few small reads.
bool IsDebianPackage(std::uint64_t size, const ReadAtFn& readAt);

// The same for bytes in memory.
bool IsDebianPackage(std::string_view bytes);

}  // namespace update
