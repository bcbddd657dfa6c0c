// The settings file "prefs.lng": its reader and writer, and the last-folder memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_state.h"
#include "app/settings_format.h"
#include "sysio/files.h"

namespace app {

// The content of a new settings file: nine lines with CR LF, 82 bytes,
// "[Fran\xE7ais]" in Windows-1252.
inline constexpr std::string_view kDefaultSettings =
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 0\r\n[Deutsch]\r\nLNG = 0\r\n"
    "[LASTDIR]\r\nc:\\\r\nc:\\\r\n";

// The largest settings file that is read: three language groups and two
// folder paths take a few hundred bytes. A larger file is not read, and is
// kept as it is: it may be the user's own, edited or commented at length.
// No rewrite of the program makes the file larger (CloseResult::TooLarge).
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// Groups and keys the program uses (8-bit; the language groups are the
// Windows-1252 forms of the language names).
inline constexpr const char* kLastDirGroup = "LASTDIR";
inline constexpr const char* kLastDirTextKey = "LASTDIRTXT";
inline constexpr const char* kLastDirPngKey = "LASTDIRPNG";
inline constexpr const char* kLanguageKey = "LNG";

// What closing a settings file did with the changes made to it.
enum class CloseResult {
  Unchanged,  // nothing was written, the file was left alone
  Written,    // the file was rewritten (or created)
  Lost,       // the file is write-protected: the changes were dropped
  Failed,     // the rewrite failed; the old file is as it was
  TooLarge,   // the rewrite would be over kMaxSettingsBytes: refused, the file kept
};

// What an opening of the settings file is for: a reader opens it for reading
// only, and never learns (by opening it for writing too) whether it could
// change it; its WriteSetting changes are dropped at Close (Lost).
enum class OpenFor { Reading, Changing };

// One opening of the settings file: the five operations of its readers and
// writers. Held open only within one operation; the destructor closes it
// as Close does. Names and values are 8-bit text (Windows-1252 bytes).
class SettingsFile {
 public:
  SettingsFile() = default;
  explicit SettingsFile(sysio::FileWriter writer) : m_writer(std::move(writer)) {}
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // OpenSettings: reads the file (closing an open one first). True when it
  // exists and could be read; otherwise false, with the cause in
  // ReadStatus, and the path is kept so that a write followed by Close
  // creates the file. A pipe or device is read without waiting, and never
  // rewritten. A file over kMaxSettingsBytes is not read: it opens as a
  // write-protected file holding kDefaultSettings (true, TooLarge), so that
  // it is never replaced or rewritten.
  bool Open(const std::string& path, OpenFor purpose = OpenFor::Changing);
  // Why the last Open read no file (ENOENT for a missing one, EISDIR for a
  // folder); ok after an Open that returned true.
  const sysio::IoStatus& ReadStatus() const { return m_readStatus; }
  // Whether the last Open found a file over kMaxSettingsBytes.
  bool TooLarge() const { return m_tooLarge; }
  // SelectGroup, ReadSetting, WriteSetting: see SettingsDocument.
  bool SelectGroup(std::string_view name) { return m_document.SelectGroup(name); }
  std::string ReadSetting(std::string_view key, std::string_view fallback) const {
    return m_document.ReadSetting(key, fallback);
  }
  void WriteSetting(std::string_view key, std::string_view value);
  // CloseSettings: rewrites the file when something was written and
  // releases everything. The rewrite is a sysio::ReplacementFile: atomic, or
  // in place for a file with several names (hard links) or an owner a new
  // file of ours could not be given. Never changed (Lost): a write-protected
  // file, one that is no regular file, a link that leads nowhere (kept a
  // link), and one reached through a symbolic link that belongs to another
  // user. Never made larger than kMaxSettingsBytes (TooLarge).
  CloseResult Close();

 private:
  enum class Held { Nothing, ReadWrite, ReadOnly, Missing };

  sysio::FileWriter m_writer = sysio::WriteAll;
  SettingsDocument m_document;
  std::string m_path;
  Held m_held = Held::Nothing;
  bool m_written = false;
  bool m_tooLarge = false;
  sysio::IoStatus m_readStatus;
};

// Writes kDefaultSettings at path, replacing an unreadable or damaged file
// of that name unless it may not be rewritten (as Close) or is over
// kMaxSettingsBytes. The cause when nothing was written: the writer's, or
// EISDIR for a folder in the way, EACCES for a write-protected file, EEXIST
// for a file that is not ours to replace (a pipe, a device, a link to
// another user's file), ENOENT for a link that leads nowhere, EFBIG for a
// file too large to read.
sysio::IoStatus CreateDefaultSettings(const std::string& path);

// The settings file's group name for a language name (UTF-8 to 8-bit).
std::string LanguageGroupName(const std::string& language);

// Which last folder: text files or PNG files.
enum FolderKind : int { kTextFolder = 1, kPngFolder = 2 };

// Sets state.CurrentFolder from the settings file (empty when it has none)
// and returns it.
std::string ReadLastFolder(AppState& state, FolderKind kind);

// Sets state.CurrentFolder to the folder part of path (up to its last '/'
// or '\') and stores it in the settings file: what Close did. TooLarge when
// the folder would take the file over kMaxSettingsBytes: the file is kept
// as it was and the folder is remembered for this run only.
CloseResult StoreLastFolder(AppState& state, const std::string& path, FolderKind kind);

// Writes "1" under "LNG" in the group of `language` (UTF-8 name); true when
// the file was written, false when the change was lost (read-only file).
bool StoreLanguageChoice(const AppState& state, const std::string& language);

}  // namespace app
