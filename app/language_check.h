// The start-up check that finds the chosen language or asks for one.
#pragma once

#include <functional>
#include <string>

#include "app/app_state.h"
#include "platform/platform.h"

namespace app {

// What one showing of the language window ends with.
struct LanguageWindowResult {
  enum class Kind { Closed, Chosen };
  Kind kind = Kind::Closed;
  std::string language;  // the chosen language (UTF-8 name) when Chosen
  bool stored = false;   // whether the choice reached the settings file
};

using ShowLanguageWindowFn = std::function<LanguageWindowResult()>;

// Makes sure the settings file exists and sets state.ChosenLanguage, showing
// the language window until a language is chosen. Where the start folder
// can neither give nor take the file (or state.UserFolderAsked), the
// per-user folder is made and becomes StartDirectory
// (state.SettingsInUserFolder). Ends the program through EndProgram, after
// an "Alert" box naming each place tried and its cause, when no file can be
// had there either (or when the window's Exit button does so). A choice
// that could not be stored is taken for this run. A file too large to read
// sets state.SettingsTooLarge and is left as it is.
void LanguageCheck(AppState& state, platform::Platform& platform,
                   const ShowLanguageWindowFn& showLanguageWindow);

}  // namespace app
