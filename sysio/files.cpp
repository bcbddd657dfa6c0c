// File examination, whole-file reading, opening a source and the process's folders, over the calls of os_calls.h.
#include "sysio/files.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "sysio/os_calls.h"

namespace sysio {
namespace {

using os::FdGuard;

// The write bits of owner, group and others; a mode with none of them counts as write-protected.
constexpr unsigned kAnyWriteBit = 0222;
constexpr std::size_t kReadChunk = 64 * 1024;

// InspectFile follows a link before calling this, so Link, like a device, pipe or socket, falls to
// Other.
FileKind KindOf(os::Kind kind) {
  switch (kind) {
    case os::Kind::Regular: return FileKind::Regular;
    case os::Kind::Folder: return FileKind::Folder;
    default: return FileKind::Other;
  }
}

// Example: mode 0444 & 0222 is 0, so the file is protected without asking MayWrite; 0644 leaves
// 0200, and MayWrite decides.
bool WriteProtected(const std::string& path, unsigned mode) {
  // access() and open() grant root every file, so a file whose mode has no
  // write bit at all is taken as write-protected for every user as well.
  return (mode & kAnyWriteBit) == 0 || !os::MayWrite(path);
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  const std::optional<os::FileInfo> info = os::InfoOfPath(path);
  return info && info->kind == os::Kind::Regular;
}

// The read-write open is tried only for a file that is not write-protected; when it fails, the
// read-only open may still succeed. Each guard closes its descriptor on return, so the probe
// leaves nothing open.
FileAccess ProbeFileAccess(const std::string& path) {
  const std::optional<os::FileInfo> info = os::InfoOfPath(path);
  if (!info || info->kind != os::Kind::Regular) return FileAccess::Unavailable;
  if (!WriteProtected(path, info->mode)) {
    FdGuard fd(os::Open(path, os::kReadWrite | os::kNoWait));
    if (fd.get() >= 0) return FileAccess::ReadWrite;
  }
  FdGuard fd(os::Open(path, os::kRead | os::kNoWait));
  return fd.get() >= 0 ? FileAccess::ReadOnly : FileAccess::Unavailable;
}

bool IsWriteProtected(const std::string& path) {
  const std::optional<os::FileInfo> info = os::InfoOfPath(path);
  return info && WriteProtected(path, info->mode);
}

FileFacts InspectFile(const std::string& path) {
  FileFacts facts;
  std::optional<os::FileInfo> info = os::InfoOfName(path);
  // InfoOfName examines the path itself; ENOENT leaves kind Missing with an ok status, and any
  // other failure keeps its cause.
  if (!info) {
    if (errno != ENOENT) facts.status = IoStatus::LastError();
    return facts;
  }
  if (info->kind == os::Kind::Link) {
    // isLink stays set when the link's target is missing, so a dangling link is isLink with kind
    // Missing.
    facts.isLink = true;
    info = os::InfoOfPath(path);
    if (!info) {
      if (errno != ENOENT) facts.status = IoStatus::LastError();
      return facts;
    }
  }
  facts.kind = KindOf(info->kind);
  facts.ownedByUs = info->ownedByUs;
  facts.writeProtected = WriteProtected(path, info->mode);
  facts.linkCount = info->links;
  return facts;
}

FileContent ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  FileContent content;
  // kNoWait: neither the open nor a read waits for a pipe's writer.
  FdGuard fd(os::Open(path, os::kRead | os::kNoWait));
  const std::optional<os::FileInfo> info = fd.get() >= 0 ? os::InfoOf(fd.get()) : std::nullopt;
  if (!info) {
    content.status = IoStatus::LastError();
    return content;
  }
  if (info->kind == os::Kind::Folder) {
    content.status = IoStatus::Failure(EISDIR);
    return content;
  }
  // A regular file that is too large is refused from its size alone; a pipe, a device or a file
  // that grows is caught by the loop instead.
  if (info->kind == os::Kind::Regular && info->size > maxBytes) {
    content.status = IoStatus::Failure(EFBIG);
    return content;
  }
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    // room is at least 1, since the loop stops once the size exceeds maxBytes. Example: maxBytes
    // 100 gives a first read of at most 101 bytes, and 101 bytes read means EFBIG.
    const std::size_t room = maxBytes + 1 - content.bytes.size();  // one byte more tells "too large"
    const long got = os::ReadSome(fd.get(), chunk.data(), std::min(chunk.size(), room));
    // EAGAIN from an empty pipe opened with kNoWait ends the loop like the end of the file,
    // keeping what was read.
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      content.status = IoStatus::LastError();
      break;
    }
    if (got <= 0) break;
    content.bytes.append(chunk.data(), static_cast<std::size_t>(got));
    if (content.bytes.size() > maxBytes) {
      content.status = IoStatus::Failure(EFBIG);
      break;
    }
  }
  // Keeps bytes empty on any failure, as the header promises.
  if (!content.status) content.bytes.clear();
  return content;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const long put = os::WriteSome(fd, content.data(), content.size());
    if (put < 0) return false;
    // A write of 0 bytes would loop forever, so it is reported as EIO.
    if (put == 0) {
      errno = EIO;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::FILE* OpenForReading(const std::string& path, IoStatus& status) {
  status = IoStatus();
  // kNoWait keeps the open itself from waiting for a writer on a pipe.
  FdGuard fd(os::Open(path, os::kRead | os::kNoWait));
  const std::optional<os::FileInfo> info = fd.get() >= 0 ? os::InfoOf(fd.get()) : std::nullopt;
  if (!info) {
    status = IoStatus::LastError();
  } else if (info->kind == os::Kind::Folder) {
    status = IoStatus::Failure(EISDIR);
  } else if (!os::MakeBlocking(fd.get())) {
    status = IoStatus::LastError();
  }
  std::FILE* file = status ? os::StreamOf(fd.get(), "rb") : nullptr;
  if (status && file == nullptr) status = IoStatus::LastError();
  // On success the stream owns the descriptor, so the guard must not close it.
  if (file != nullptr) fd.Release();
  // EISDIR comes from Failure and never reached errno, and the guard restores errno after closing,
  // so errno is set here for the one-argument form.
  if (!status) errno = status.code();
  return file;
}

std::FILE* OpenForReading(const std::string& path) {
  IoStatus ignored;
  return OpenForReading(path, ignored);
}

std::optional<std::uint64_t> RegularFileSize(std::FILE* file) {
  const std::optional<os::FileInfo> info = os::InfoOf(os::DescriptorOf(file));
  if (!info || info->kind != os::Kind::Regular) return std::nullopt;
  return info->size;
}

std::string CurrentFolder() { return os::CurrentFolder(); }

std::string TemporaryFolder() { return os::TemporaryFolder(); }

}  // namespace sysio
