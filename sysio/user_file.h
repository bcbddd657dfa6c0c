// The files a user names in the file requesters: testing an input and writing a saved text.
#pragma once

#include <string>
#include <string_view>

#include "sysio/io_status.h"

namespace sysio {

// Opens the existing file at `path` for reading and closes it again; never
// creates anything, so a name typed for a file that does not exist is
// ENOENT. A failure too when it is not a regular file (a folder, a pipe, a
// device: EISDIR or EOPNOTSUPP).
IoStatus TryOpenForReading(const std::string& path);

// Writes `bytes` as the whole content of the regular file at `path`,
// creating it or emptying an existing one; nothing is added. A failure when
// the file cannot be created or written, is not a regular file, or is
// write-protected (EACCES): a file whose mode has no write bit is refused
// even for the superuser, who would otherwise write through the protection.
IoStatus WriteUserFile(const std::string& path, std::string_view bytes);

}  // namespace sysio
