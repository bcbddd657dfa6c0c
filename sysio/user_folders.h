// The user's own folder for the program's settings and downloads, where the folder it was started in cannot hold them.
#pragma once

#include <string>

#include "sysio/io_status.h"

namespace sysio {

// The program's folder among the user's application settings, without a
// trailing separator: "%APPDATA%\Letterloom" on Windows,
// "$XDG_CONFIG_HOME/letterloom" elsewhere ("~/.config/letterloom" when
// XDG_CONFIG_HOME is unset, empty or not absolute). The empty text when the
// user has no such base folder (no home folder at all).
std::string UserSettingsFolder();

// Makes `folder` when it is missing, and every missing folder above it, each
// new one open to its user alone (mode 0700 on POSIX; on Windows the
// access rights its parent hands down). An existing folder is left as it
// is. Fails with the cause of the step that failed: ENOTDIR when a file
// stands where a folder should be, ENOENT for an empty name.
[[nodiscard]] IoStatus MakeUserFolder(const std::string& folder);

}  // namespace sysio
