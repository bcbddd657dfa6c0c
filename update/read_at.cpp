// Reads of bytes in memory in the form the archive checks take.
#include "update/read_at.h"

#include <algorithm>
#include <cstring>

namespace update {

ReadAtFn ReadFromMemory(std::string_view bytes) {
  return [bytes](std::uint64_t offset, char* buffer, std::size_t size) {
    const std::size_t got = offset >= bytes.size() ? 0 : std::min<std::size_t>(size, bytes.size() - offset);
    if (got > 0) std::memcpy(buffer, bytes.data() + offset, got);
    return std::optional<std::size_t>(got);
  };
}

}  // namespace update
