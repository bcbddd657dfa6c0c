// A file that takes the place of another only once it is whole: atomic replacement, or an in-place write that keeps the owner and the hard links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sysio/files.h"
#include "sysio/io_status.h"
#include "sysio/signal_cleanup.h"

namespace sysio {

// How the bytes are held until Commit.
enum class TemporaryNaming {
  // An unnamed file in the target's folder where the file system allows it
  // (Linux's O_TMPFILE), given a name only for the instant between its link
  // and its rename; else a named one.
  UnnamedWherePossible,
  // Always a named file beside the target.
  Named,
};

// The new content of the file at `path` (a link there is followed; one that
// leads nowhere is refused, ENOENT), held in a temporary file in the
// target's folder until Commit, which puts it in place by what stands there:
//   nothing, or a regular file     the temporary, flushed to disk and given the
//                                  old file's permission bits and owner (a new
//                                  file keeps 0666 less the umask), is renamed
//                                  over the target in one step
//   a regular file with several    written in place, as cp and tee do: the
//   names (hard links), or one     file is emptied, the bytes are copied in
//   whose owner or group a new     from the temporary and flushed to disk; its
//   file of ours could not be      names, mode and owner stay. On POSIX that
//   given (POSIX: another user's   is another user's file we may write, unless
//   file, unless we are root)      we are root; Windows keeps no owner apart
// Until Commit the target is untouched (an in-place write is cut short only
// when Commit itself fails or is killed) and the temporary is private (mode
// 0600) when a target exists. Destroyed uncommitted, it removes the
// temporary: the target stays as it was.
//
// A temporary's name is short whatever the target's, so that a target name
// as long as the file system allows can be replaced:
// ".letterloom-PID-N.tmp". While it has that name it is registered with
// RegisteredTemporary, so the CLI's signal handlers remove it. On Windows,
// which has no unnamed files, the named temporary is marked for deletion on
// close until the instant of its rename: the system removes it whatever ends
// the process. One that a killed process left (a temporary's name, regular,
// ours, a single link, untouched for kStaleTemporaryAgeSeconds, its process
// gone) is removed when the next ReplacementFile is made in the same folder.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& path,
                           TemporaryNaming naming = TemporaryNaming::UnnamedWherePossible);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the temporary file could not be made, the target exists and
  // is not a regular file (EISDIR for a folder, EOPNOTSUPP otherwise), or a
  // target to be written in place cannot be opened for writing.
  bool IsOpen() const { return m_fd >= 0; }
  // Why it is not open, or the first write that failed; ok otherwise.
  IoStatus status() const { return m_status; }
  // Whether Commit writes into the existing file rather than replacing it.
  bool WritesInPlace() const { return m_inPlace; }
  // Appends `bytes`; a failure sticks and makes Commit fail.
  IoStatus Write(std::string_view bytes, const FileWriter& writer = WriteAll);
  // The number of bytes written so far.
  std::uint64_t Size() const { return m_size; }
  // Reads up to `size` written bytes from `offset` into `buffer`; `got` is
  // how many (fewer only at the end).
  IoStatus ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) const;
  // Puts the content in place; a replaced target is untouched on any failure.
  IoStatus Commit();
  // The name of the temporary file while it has one; empty when unnamed.
  const std::string& TemporaryPath() const { return m_tempPath; }

 private:
  void Fail(const IoStatus& status);
  IoStatus FinishContent();
  IoStatus NameUnnamed();
  IoStatus RenameIntoPlace();
  IoStatus CopyIntoTarget();
  void Discard();

  std::string m_target;
  std::string m_tempPath;
  int m_fd = -1;
  int m_targetFd = -1;  // the existing file, when it is written in place
  IoStatus m_status;
  std::uint64_t m_size = 0;
  bool m_hadTarget = false;
  bool m_inPlace = false;
  unsigned m_oldMode = 0;
  RegisteredTemporary m_registered;
};

inline constexpr int kStaleTemporaryAgeSeconds = 60;

// Replaces the content of the file at `path` with `content` through a
// ReplacementFile: on any failure before the content is put in place the
// old file is left as it was and nothing is left behind.
IoStatus ReplaceFileAtomically(const std::string& path, std::string_view content,
                               const FileWriter& writer = WriteAll);

}  // namespace sysio
