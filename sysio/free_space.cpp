// The free space of a file system: statvfs on POSIX, GetDiskFreeSpaceExW on Windows.
#include "sysio/free_space.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>

#include "sysio/wide_text.h"
#else
#include <sys/statvfs.h>
#endif

namespace sysio {

#ifdef _WIN32

IoStatus FreeSpace(const std::string& folder, std::uint64_t& bytes) {
  ULARGE_INTEGER available{};
  // An empty folder means the current one. On failure the Windows error becomes ENOENT, EACCES or
  // EIO, and bytes is not touched.
  if (!GetDiskFreeSpaceExW(windows::Widen(folder.empty() ? "." : folder).c_str(), &available, nullptr, nullptr)) {
    const DWORD error = GetLastError();
    return IoStatus::Failure(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                             : error == ERROR_ACCESS_DENIED                                  ? EACCES
                                                                                             : EIO);
  }
  bytes = available.QuadPart;
  return {};
}

#else

IoStatus FreeSpace(const std::string& folder, std::uint64_t& bytes) {
  struct statvfs system {};
  int result = 0;
  do {
    result = ::statvfs(folder.empty() ? "." : folder.c_str(), &system);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return IoStatus::LastError();
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize; both are widened
  // first so the product does not overflow. Example: 1000 blocks of 4096 bytes give 4096000.
  bytes = static_cast<std::uint64_t>(system.f_bavail) * static_cast<std::uint64_t>(system.f_frsize);
  return {};
}

#endif

}  // namespace sysio
