// The program-wide state set up at start-up: paths, version, fonts, captions.
#pragma once

#include <string>

#include "platform/platform.h"

namespace app {

// Font numbers the windows use.
inline constexpr int kMainFontNumber = 0;
inline constexpr int kSmallFontNumber = 1;
inline constexpr int kProgressFontNumber = 17;

// Everything the start-up sequence sets before the language check. One
// value for the whole run; tests build a fresh one for each case.
struct AppState {
  std::string VersionString;
  std::string UpdateInfoUrl;
  std::string UpdateArchiveUrl;
  std::string StartDirectory;   // ends with the path separator
  std::string ContactsText;
  std::string SettingsPath;     // StartDirectory + "prefs.lng"
  platform::FontSpec MainFont;  // font 0
  platform::FontSpec SmallFont; // font 1
  std::string TempDirectory;    // ends with the path separator
  std::string ScratchPath;      // TempDirectory + "letterloomtemp.orvanto"
  std::string CurrentFolder;
  int InfoShown = 0;
  std::string TextToImageCaption;
  std::string ImageToTextCaption;
  std::string ChosenLanguage;   // "Français", "English" or "Deutsch" (UTF-8)

  // Where the settings file and the update download are kept. The rule is
  // the start folder; the per-user folder (sysio::UserSettingsFolder) takes
  // its place as StartDirectory when the program is asked to use it
  // (UserFolderAsked, the desktop entry's --user-folder) or when the start
  // folder can neither give nor take prefs.lng. The language check decides.
  bool UserFolderAsked = false;
  bool SettingsInUserFolder = false;  // StartDirectory is the per-user folder
  // The settings file is over kMaxSettingsBytes: kept as it is, not read.
  bool SettingsTooLarge = false;
};

// The settings file's name inside StartDirectory.
inline constexpr const char* kSettingsFileName = "prefs.lng";

// The state after start-up steps 1 to 10, for a process whose current
// directory and temporary folder are the given ones (a separator is added
// when missing). ChosenLanguage stays empty until the language check.
AppState MakeAppState(const std::string& currentDirectory, const std::string& tempDirectory);

// The same for this process: its current directory and the system's
// temporary folder (TMPDIR, else /tmp).
AppState MakeAppStateForProcess();

// Makes `folder` the StartDirectory (with a separator added when missing),
// and SettingsPath the settings file in it. CurrentFolder stays: the file
// requesters still start where the user started the program.
void MoveStartDirectory(AppState& state, const std::string& folder);

// The host of the maker's web server, fixed when the program is built.
const char* UpdateHost();

}  // namespace app

namespace app {

// The one way out of the program: releases what is held and ends the
// process with exit code 0. Never returns.
[[noreturn]] void EndProgram(platform::Platform& platform);

}  // namespace app
