// A fresh temporary directory for settings-file tests, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/file_modes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/windows_headers.h"

namespace fake {

// The 82 bytes of a new settings file.
inline const std::string kDefaultSettings =
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 0\r\n[Deutsch]\r\nLNG = 0\r\n"
    "[LASTDIR]\r\nc:\\\r\nc:\\\r\n";

class TempSettingsDir : public TempDir {
 public:
  // The settings file may have been made read-only; give it back its owner's rights.
  ~TempSettingsDir() {
    std::error_code ignored;
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }

  std::string SettingsPath() const { return File("prefs.lng"); }

  void WriteSettings(const std::string& bytes) const { WriteWholeFile(SettingsPath(), bytes); }
  std::string ReadSettings() const { return ReadWholeFile(SettingsPath()); }
  // No write bits at all: read-only also for root (MakeReadOnly).
  void MakeSettingsReadOnly() const { MakeReadOnly(SettingsPath()); }
};

// Sets an environment variable (nothing: removes it) for as long as it
// lives, then puts back what was there. On Windows both the C runtime's copy
// and the process's own block (which child processes inherit) are set.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    Set(value ? value->c_str() : nullptr);
  }
  ~ScopedEnvironment() { Set(m_old ? m_old->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const char* value) const {
#ifdef _WIN32
    ::_putenv((m_name + "=" + (value != nullptr ? value : "")).c_str());  // "NAME=" removes it
    ::SetEnvironmentVariableA(m_name.c_str(), value);
#else
    if (value != nullptr) {
      ::setenv(m_name.c_str(), value, 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
#endif
  }

  std::string m_name;
  std::optional<std::string> m_old;
};

// The variable that names the base of the per-user settings folder.
#ifdef _WIN32
inline constexpr const char* kUserConfigVariable = "APPDATA";
inline constexpr const char* kUserFolderName = "Letterloom";
#else
inline constexpr const char* kUserConfigVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kUserFolderName = "letterloom";
#endif

// A temporary base for the per-user settings folder: while it lives, the
// program's per-user folder is inside it, never in the real home folder.
class TempUserFolder : public TempDir {
 public:
  TempUserFolder() : m_variable(kUserConfigVariable, Root().string()) {}

  // The program's per-user folder, without a trailing separator; made by the
  // program when it needs it.
  std::string Folder() const { return File(kUserFolderName); }
  std::string SettingsPath() const { return (std::filesystem::path(Folder()) / "prefs.lng").string(); }
  std::string ReadSettings() const { return ReadWholeFile(SettingsPath()); }

 private:
  ScopedEnvironment m_variable;
};

}  // namespace fake
