// The file-system calls of sysio on POSIX: each the system call it names, retried after an interrupting signal.
#include "sysio/os_calls.h"

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace sysio::os {

namespace {

// Only lstat reports a link, so Kind::Link comes through InfoOfName alone; a FIFO, socket or
// device node becomes Kind::Other.
Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::Regular;
  if (S_ISDIR(mode)) return Kind::Folder;
  if (S_ISLNK(mode)) return Kind::Link;
  return Kind::Other;
}

// Keeps the permission, setuid, setgid and sticky bits and drops the type bits (0100644 becomes
// 0644). It counts the file as ours when its owner is the effective user id. Device and inode
// together give the identity that tells two paths to the same file apart.
FileInfo InfoFrom(const struct stat& st) {
  FileInfo info;
  info.kind = KindOf(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.mode = st.st_mode & 07777;
  info.links = st.st_nlink;
  info.ownedByUs = st.st_uid == ::geteuid();
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.identity = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.modified = static_cast<std::int64_t>(st.st_mtime);
  return info;
}

}  // namespace

// The mode argument matters only when a file is created. kReadWrite is tested as both bits;
// otherwise kWrite alone gives write-only and no write bit gives read-only. O_CLOEXEC keeps the
// descriptor out of programs started by exec.
int Open(const std::string& path, unsigned flags, unsigned mode) {
  int native = O_CLOEXEC | O_NOCTTY;  // a terminal opened here never becomes ours
  if ((flags & kReadWrite) == kReadWrite) {
    native |= O_RDWR;
  } else {
    native |= (flags & kWrite) != 0 ? O_WRONLY : O_RDONLY;
  }
  if ((flags & kCreate) != 0) native |= O_CREAT;
  // An exclusive open always creates and fails on any existing name; O_NOFOLLOW adds that a
  // symbolic link at the path is refused too.
  if ((flags & kExclusive) != 0) native |= O_CREAT | O_EXCL | O_NOFOLLOW;
  if ((flags & kTruncate) != 0) native |= O_TRUNC;
  if ((flags & kNoWait) != 0) native |= O_NONBLOCK;
  if ((flags & kNoLink) != 0) native |= O_NOFOLLOW;
  int fd;
  // Only EINTR is retried; any other failure returns -1 with errno left by open.
  do {
    fd = ::open(path.c_str(), native, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Not retried on EINTR, since the descriptor may already be released then.
bool Close(int fd) { return ::close(fd) == 0; }

// A read-write file that did not exist before; nothing marks it for removal here, so there is
// nothing for KeepWhenClosed to undo.
int CreateTemporary(const std::string& path, unsigned mode) { return Open(path, kReadWrite | kExclusive, mode); }

bool KeepWhenClosed(int) { return true; }

// With O_TMPFILE the file has no name in `folder` and vanishes on close unless NameUnnamed links
// it in.
int OpenUnnamed(const std::string& folder, unsigned mode) {
#ifdef O_TMPFILE
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  // A file system without unnamed files answers with one of these.
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
#else
  (void)folder;
  (void)mode;
  // Without O_TMPFILE in the headers every call fails, so callers must handle EOPNOTSUPP.
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Links the open file through its /proc entry (fd 5 gives "/proc/self/fd/5"); AT_SYMLINK_FOLLOW
// makes linkat take the file that entry stands for, not the entry itself.
bool NameUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // The second way is tried only when the link failed with ENOENT and /proc/self/fd does not
  // exist; any other failure is returned as it is.
  if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return false;
  // Without /proc: possible for a privileged process only.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// "." and ".." are skipped and the order is readdir's. A folder that cannot be opened gives the
// same empty list as an empty folder.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

// Clears only O_NONBLOCK and keeps the other status flags, so a descriptor opened with kNoWait
// blocks afterwards.
bool MakeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::FILE* StreamOf(int fd, const char* mode) { return ::fdopen(fd, mode); }

int DescriptorOf(std::FILE* stream) { return ::fileno(stream); }

// One read: fewer bytes than asked may come back, 0 at the end of the file, -1 on failure.
long ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long WriteSome(int fd, const char* bytes, std::size_t size) {
  ssize_t n;
  do {
    n = ::write(fd, bytes, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

// pread reads at `offset` and leaves the descriptor's file position where it was.
long ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long WriteAt(int fd, const char* bytes, std::size_t size, std::uint64_t offset) {
  ssize_t n;
  do {
    n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool Truncate(int fd, std::uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool SyncToDisk(int fd) { return ::fsync(fd) == 0; }

// Flushes the folder's entries so that a creation or rename in it lasts; failures are ignored.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// rename replaces `to` in one step within a file system; across file systems it fails with EXDEV.
bool ReplaceAtomically(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// mkdtemp fills in the six X's and creates the folder: parent "/tmp" with prefix "job" gives
// "/tmp/jobXXXXXX", then a name such as "/tmp/job" plus six new characters. An empty string means
// failure.
std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

bool RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::optional<FileInfo> InfoOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return InfoFrom(st);
}

std::optional<FileInfo> InfoOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return InfoFrom(st);
}

std::optional<FileInfo> InfoOfName(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return InfoFrom(st);
}

// access checks with the real user id, not the effective one.
bool MayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

// Only a path that is itself a link is resolved; realpath then follows every link in it. A
// dangling link or any failure gives back `path` unchanged.
std::string ResolveLink(const std::string& path) {
  const std::optional<FileInfo> name = InfoOfName(path);
  if (!name || name->kind != Kind::Link) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

bool SetMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) == 0; }

bool SetOwner(int fd, unsigned owner, unsigned group) { return ::fchown(fd, owner, group) == 0; }

// Grows the buffer by doubling while getcwd reports ERANGE (4096, then 8192); any other error
// gives an empty string.
std::string CurrentFolder() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The folder is not checked to exist.
std::string TemporaryFolder() {
  const char* fromEnvironment = std::getenv("TMPDIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  return "/tmp";
}

bool MakeFolder(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

// Relative values are ignored at each step: XDG_CONFIG_HOME first, then HOME, then the password
// entry. Trailing slashes are trimmed, so "/home/u/" gives "/home/u/.config" and "/" gives
// "/.config"; no home gives an empty string.
std::string UserConfigBase() {
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (absolute(configHome)) return configHome;
  std::string home;
  const char* fromEnvironment = std::getenv("HOME");
  if (absolute(fromEnvironment)) {
    home = fromEnvironment;
  } else {
    // When the entry's strings do not fit in these 16 KiB, getpwuid_r fails and home stays empty.
    std::vector<char> buffer(16 * 1024);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        absolute(found->pw_dir)) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home == "/" ? "/.config" : home + "/.config";
}

long ProcessId() { return static_cast<long>(::getpid()); }

// Signal 0 only tests for the process. EPERM, a process that exists but belongs to another user,
// counts as still there.
bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace sysio::os

#endif
