// The free space of a file system, asked before a large file is written into it.
#pragma once

#include <cstdint>
#include <string>

#include "sysio/io_status.h"

namespace sysio {

// Sets `bytes` to the space that the calling user may still fill on the
// file system that holds `folder` (POSIX statvfs: the blocks free to
// unprivileged users; Windows GetDiskFreeSpaceExW: the bytes free to the
// caller, quotas counted). The folder path is UTF-8 and must name an
// existing folder. On failure `bytes` is left as it was.
IoStatus FreeSpace(const std::string& folder, std::uint64_t& bytes);

}  // namespace sysio
