// The test that a downloaded body is a whole zip archive, made by libzip's own consistency checks.
#pragma once

#include <cstdint>
#include <string_view>

#include "update/read_at.h"

namespace update {

// Whether the `size` bytes that `readAt` delivers form a whole zip archive
// holding at least one entry, as libzip finds when it opens them with its
// consistency checks (ZIP_CHECKCONS): the end record, the central directory
// and every entry's local header are present and agree. A body cut short
// loses its end record or central directory and fails. The entries are
// not inflated, so a hostile archive costs no more than reading its index.
bool IsWholeZipArchive(std::uint64_t size, const ReadAtFn& readAt);

// The same for bytes in memory.
bool IsWholeZipArchive(std::string_view bytes);

}  // namespace update
