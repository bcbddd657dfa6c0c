// The per-user settings folder: named by the system's conventions, made on demand.
#include "sysio/user_folders.h"

#include <cerrno>
#include <optional>

#include "sysio/os_calls.h"
#include "sysio/path_names.h"

namespace sysio {
namespace {

#ifdef _WIN32
constexpr const char* kProgramFolderName = "Letterloom";
#else
constexpr const char* kProgramFolderName = "letterloom";
#endif
constexpr unsigned kPrivateFolderMode = 0700;

bool IsFolder(const std::string& path) {
  const std::optional<os::FileInfo> info = os::InfoOfPath(path);
  return info && info->kind == os::Kind::Folder;
}

}  // namespace

std::string UserSettingsFolder() {
  const std::string base = os::UserConfigBase();
  return base.empty() ? std::string() : JoinPath(base, kProgramFolderName);
}

IoStatus MakeUserFolder(const std::string& folder) {
  if (folder.empty()) return IoStatus::Failure(ENOENT);
  // An entry already at the name ends the walk: a folder counts as made, anything else gives
  // ENOTDIR. A failed lookup goes on to make the folder only when errno is ENOENT; any other cause
  // is returned.
  const std::optional<os::FileInfo> info = os::InfoOfPath(folder);
  if (info) return info->kind == os::Kind::Folder ? IoStatus() : IoStatus::Failure(ENOTDIR);
  if (errno != ENOENT) return IoStatus::LastError();
  const std::string parent = FolderOf(folder);
  // Parents come first, climbing until FolderOf gives back the same name or "."; the folders are
  // then made top-down as the calls return, and a parent's failure is returned unchanged.
  if (parent != folder && parent != ".") {
    const IoStatus above = MakeUserFolder(parent);
    if (!above) return above;
  }
  if (os::MakeFolder(folder, kPrivateFolderMode)) return {};
  // Taken before IsFolder, whose lookup may change errno.
  const IoStatus failed = IoStatus::LastError();
  // Made by someone else in the meantime: as good as ours.
  return failed.code() == EEXIST && IsFolder(folder) ? IoStatus() : failed;
}

}  // namespace sysio
