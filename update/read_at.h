// Random reads of a file or of bytes in memory, for the archive checks of a download.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace update {

// Reads up to `size` bytes at `offset` into `buffer`: how many it read
// (fewer only at the end), or nothing when the reading failed.
using ReadAtFn = std::function<std::optional<std::size_t>(std::uint64_t offset, char* buffer, std::size_t size)>;

// A ReadAtFn over bytes in memory, which must outlive it.
ReadAtFn ReadFromMemory(std::string_view bytes);

}  // namespace update
