// Replacement files: an unnamed temporary linked into place (Linux's O_TMPFILE), a named one renamed over the target, or the content copied into the target where a rename would change its owner or break its hard links.
#include "sysio/replacement_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include "sysio/os_calls.h"
#include "sysio/path_names.h"

namespace sysio {
namespace {

constexpr unsigned kNewFileMode = 0666;  // narrowed by the umask
constexpr unsigned kPrivateMode = 0600;  // while the bytes of an existing file's successor are written
constexpr int kTempNameAttempts = 16;
constexpr std::size_t kCopyChunk = 64 * 1024;
// A temporary's name: the prefix, the process number, '-', a counter of the
// process, the suffix. At most 37 bytes, whatever the target's name.
constexpr std::string_view kTempPrefix = ".letterloom-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kMaxPidDigits = 10;

std::string NextTempPath(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  return JoinPath(folder, std::string(kTempPrefix) + std::to_string(os::ProcessId()) + "-" +
                              std::to_string(counter++) + std::string(kTempSuffix));
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process number in a temporary's name; 0 when the name has another form.
long PidInName(std::string_view name) {
  if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
      !name.ends_with(kTempSuffix)) {
    return 0;
  }
  const std::string_view middle =
      name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = middle.substr(0, dash);
  if (!AllDigits(pid) || pid.size() > kMaxPidDigits || !AllDigits(middle.substr(dash + 1))) return 0;
  return std::stol(std::string(pid));
}

// A temporary that a killed process left: regular, ours, one name, not
// written for a while, and its process is gone (no such process here).
bool IsStale(const std::string& path, long pid) {
  if (pid == os::ProcessId()) return false;
  const std::optional<os::FileInfo> info = os::InfoOfName(path);
  if (!info || info->kind != os::Kind::Regular || !info->ownedByUs || info->links != 1) return false;
  if (std::time(nullptr) - info->modified < kStaleTemporaryAgeSeconds) return false;
  return os::ProcessIsGone(pid);
}

// Removes the stale temporaries in `folder`: one pass over it. (On Windows
// a temporary is removed by the system when its process ends, so only one
// left in the instant of its rename can be found here.)
void RemoveStaleTemporaries(const std::string& folder) {
  for (const std::string& name : os::FolderEntries(folder)) {
    const long pid = PidInName(name);
    const std::string path = JoinPath(folder, name);
    if (pid > 0 && IsStale(path, pid)) os::RemoveFile(path);
  }
}

// Whether the new file `fd` has the old file's owner and group, or could be
// given them (root can; another user only a group of their own). Windows
// keeps no owner apart: always true there.
bool OwnerKept(int fd, const os::FileInfo& old) {
  const std::optional<os::FileInfo> made = os::InfoOf(fd);
  if (made && made->owner == old.owner && made->group == old.group) return true;
  return os::SetOwner(fd, old.owner, old.group);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path, TemporaryNaming naming)
    : m_target(os::ResolveLink(path)) {
  const std::optional<os::FileInfo> old = os::InfoOfPath(m_target);
  m_hadTarget = old.has_value();
  if (!m_hadTarget) {
    // Nothing there, or a link that leads nowhere (refused: it would be
    // replaced by a file), or a path that cannot be examined.
    const int cause = errno;
    const std::optional<os::FileInfo> name = os::InfoOfName(path);
    if (cause != ENOENT || (name && name->kind == os::Kind::Link)) {
      Fail(IoStatus::Failure(cause == ENOENT || cause == 0 ? ENOENT : cause));
      return;
    }
  } else if (old->kind != os::Kind::Regular) {
    Fail(IoStatus::Failure(old->kind == os::Kind::Folder ? EISDIR : EOPNOTSUPP));
    return;
  } else {
    m_oldMode = old->mode;
  }
  const std::string folder = FolderOf(m_target);
  RemoveStaleTemporaries(folder);
  const unsigned mode = m_hadTarget ? kPrivateMode : kNewFileMode;
  if (naming == TemporaryNaming::UnnamedWherePossible) {
    m_fd = os::OpenUnnamed(folder, mode);
    if (m_fd < 0 && errno != EOPNOTSUPP) {
      Fail(IoStatus::LastError());
      return;
    }
  }
  for (int attempt = 0; m_fd < 0 && attempt < kTempNameAttempts; ++attempt) {
    m_tempPath = NextTempPath(folder);
    m_registered.Hold(m_tempPath);  // before the name exists: no moment without cleanup
    m_fd = os::CreateTemporary(m_tempPath, mode);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    m_tempPath.clear();  // never made: nothing of ours to remove
    Fail(IoStatus::LastError());
    return;
  }
  if (!m_hadTarget || (old->links == 1 && OwnerKept(m_fd, *old))) return;
  // The old file keeps its names and owner: the content is copied into it at
  // Commit. It is opened now, so that a file we may not write is refused
  // before anything is written.
  os::FdGuard target(os::Open(m_target, os::kWrite | os::kNoWait));
  const std::optional<os::FileInfo> opened = target.get() >= 0 ? os::InfoOf(target.get()) : std::nullopt;
  if (!opened) {
    Fail(IoStatus::LastError());
  } else if (!(opened->identity == old->identity)) {
    Fail(IoStatus::Failure(EAGAIN));  // another file took its place since it was examined
  } else {
    m_targetFd = target.Release();
    m_inPlace = true;
  }
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Fail(const IoStatus& status) {
  m_status = status;
  Discard();
}

void ReplacementFile::Discard() {
  if (m_fd >= 0) os::Close(m_fd);
  m_fd = -1;
  if (m_targetFd >= 0) os::Close(m_targetFd);
  m_targetFd = -1;
  if (!m_tempPath.empty()) os::RemoveFile(m_tempPath);
  m_tempPath.clear();
  m_registered.Release();
}

IoStatus ReplacementFile::Write(std::string_view bytes, const FileWriter& writer) {
  if (m_fd < 0 || !m_status) return m_status ? IoStatus::Failure(EBADF) : m_status;
  errno = 0;
  if (!writer(m_fd, bytes)) {
    m_status = IoStatus::LastError();
    return m_status;
  }
  m_size += bytes.size();
  return {};
}

IoStatus ReplacementFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                                 std::size_t& got) const {
  got = 0;
  if (m_fd < 0) return IoStatus::Failure(EBADF);
  while (got < size) {
    const long n = os::ReadAt(m_fd, buffer + got, size - got, offset + got);
    if (n < 0) return IoStatus::LastError();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

IoStatus ReplacementFile::FinishContent() {
  // The owner was given when the file was made (or the target is written in place).
  if (m_hadTarget && !os::SetMode(m_fd, m_oldMode)) return IoStatus::LastError();
  if (!os::SyncToDisk(m_fd)) return IoStatus::LastError();
  return {};
}

// The unnamed file gets the target's name at once when there was none,
// else a temporary name for the instant before the rename: Linux has no
// call that links a file over an existing name.
IoStatus ReplacementFile::NameUnnamed() {
  if (!m_hadTarget) {
    if (os::NameUnnamed(m_fd, m_target)) return {};
    if (errno != EEXIST) return IoStatus::LastError();
  }
  const std::string folder = FolderOf(m_target);
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    m_tempPath = NextTempPath(folder);
    m_registered.Hold(m_tempPath);
    if (os::NameUnnamed(m_fd, m_tempPath)) return RenameIntoPlace();
    if (errno != EEXIST) break;
  }
  const IoStatus failed = IoStatus::LastError();
  m_registered.Release();
  m_tempPath.clear();
  return failed;
}

IoStatus ReplacementFile::RenameIntoPlace() {
  // On Windows the temporary is marked for deletion until now; a marked
  // file cannot be renamed. Should the rename fail, Discard removes it.
  if (!os::KeepWhenClosed(m_fd)) return IoStatus::LastError();
  if (!os::ReplaceAtomically(m_tempPath, m_target)) return IoStatus::LastError();
  m_tempPath.clear();
  m_registered.Release();
  return {};
}

// As cp does: the file emptied, the content written from its start, then
// flushed to disk.
IoStatus ReplacementFile::CopyIntoTarget() {
  if (!os::Truncate(m_targetFd, 0)) return IoStatus::LastError();
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, m_size)));
  for (std::uint64_t offset = 0; offset < m_size;) {
    std::size_t got = 0;
    const IoStatus read =
        ReadAt(offset, chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), m_size - offset)), got);
    if (!read) return read;
    if (got == 0) return IoStatus::Failure(EIO);  // the temporary lost bytes that were written
    for (std::size_t done = 0; done < got;) {
      const long put = os::WriteAt(m_targetFd, chunk.data() + done, got - done, offset + done);
      if (put < 0) return IoStatus::LastError();
      if (put == 0) return IoStatus::Failure(EIO);
      done += static_cast<std::size_t>(put);
    }
    offset += got;
  }
  if (!os::SyncToDisk(m_targetFd)) return IoStatus::LastError();
  // Once fsync has succeeded, closing can report nothing new.
  os::Close(std::exchange(m_targetFd, -1));
  return {};
}

IoStatus ReplacementFile::Commit() {
  if (m_fd < 0 || !m_status) return m_status ? IoStatus::Failure(EBADF) : m_status;
  IoStatus status;
  if (m_inPlace) {
    status = CopyIntoTarget();
  } else {
    status = FinishContent();
    if (status) status = m_tempPath.empty() ? NameUnnamed() : RenameIntoPlace();
    if (status) os::SyncFolder(FolderOf(m_target));
  }
  if (!status) m_status = status;
  Discard();
  return status;
}

IoStatus ReplaceFileAtomically(const std::string& path, std::string_view content,
                               const FileWriter& writer) {
  ReplacementFile file(path);
  if (!file.IsOpen()) return file.status();
  const IoStatus written = file.Write(content, writer);
  return written ? file.Commit() : written;
}

}  // namespace sysio
