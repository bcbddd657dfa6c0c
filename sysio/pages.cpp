// Zeroed pages: an anonymous private mapping on POSIX, VirtualAlloc on Windows.
#include "sysio/pages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace sysio {

void* MapZeroedPages(std::size_t bytes) {
#ifdef _WIN32
  // Committed pages read as 0; Windows backs each one on its first touch.
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
#endif
}

void UnmapPages(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef _WIN32
  ::VirtualFree(p, 0, MEM_RELEASE);  // a release takes the whole reservation, size 0
#else
  ::munmap(p, bytes);
#endif
}

void DiscardPages(void* p, std::size_t bytes) noexcept {
#ifdef _WIN32
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  const std::uintptr_t page = system.dwPageSize;
#else
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
#endif
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
  if (to <= from) return;
  void* start = reinterpret_cast<void*>(from);
  const std::size_t length = to - from;
#ifdef _WIN32
  // Decommitted pages leave the working set; committed again they read as 0.
  if (::VirtualFree(start, length, MEM_DECOMMIT)) {
    ::VirtualAlloc(start, length, MEM_COMMIT, PAGE_READWRITE);
  }
#else
  ::madvise(start, length, MADV_DONTNEED);  // a private anonymous page reads as 0 afterwards
#endif
}

}  // namespace sysio
