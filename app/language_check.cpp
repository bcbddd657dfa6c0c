// The start-up language check: the settings file made sure of, the chosen language found or asked for.
#include "app/language_check.h"

#include <array>
#include <cerrno>
#include <optional>
#include <vector>

#include "app/message_catalogue.h"
#include "app/settings_file.h"
#include "sysio/path_names.h"
#include "sysio/user_folders.h"

namespace app {
namespace {

constexpr std::array<const char*, 3> kLanguagesInOrder = {kFrench, kEnglish, kDeutsch};
constexpr const char* kNotChosen = "0";

constexpr const char* kAlertTitle = "Alert";
// The Alert comes before any language is chosen: plain English, then one
// line for each place tried, with the system's cause.
constexpr const char* kAlertText = "The settings file prefs.lng can be neither read nor created:";
constexpr const char* kNoUserFolder = "the per-user folder";
constexpr unsigned kAlertType = platform::kMbIconWarning | platform::kMbIconInformation | platform::kMbOk;
constexpr const char* kClosedTitle = " ";
constexpr const char* kClosedText = "OUPPPS";

// The first language whose "LNG" is not exactly "0", from a file that is open.
std::optional<std::string> FindChosenLanguage(SettingsFile& settings) {
  for (const char* language : kLanguagesInOrder) {
    settings.SelectGroup(LanguageGroupName(language));
    if (settings.ReadSetting(kLanguageKey, "") != kNotChosen) return language;
  }
  return std::nullopt;
}

// A place where the settings file could be neither read nor created, and why.
struct Failed {
  std::string path;
  sysio::IoStatus cause;
};

// Opens the settings file at `path` for reading the language choice,
// creating it with its default content when it is missing or unreadable.
std::optional<Failed> OpenOrCreateAt(SettingsFile& settings, const std::string& path) {
  if (settings.Open(path, OpenFor::Reading)) return std::nullopt;
  const sysio::IoStatus created = CreateDefaultSettings(path);
  if (created && settings.Open(path, OpenFor::Reading)) return std::nullopt;
  return Failed{path, created ? settings.ReadStatus() : created};
}

// Opens (or creates) the settings file in the per-user folder, made when
// missing, which then becomes the StartDirectory.
std::optional<Failed> OpenInUserFolder(SettingsFile& settings, AppState& state) {
  const std::string folder = sysio::UserSettingsFolder();
  if (folder.empty()) return Failed{kNoUserFolder, sysio::IoStatus::Failure(ENOENT)};
  const sysio::IoStatus made = sysio::MakeUserFolder(folder);
  if (!made) return Failed{folder, made};
  const std::string path = sysio::JoinPath(folder, kSettingsFileName);
  if (std::optional<Failed> failed = OpenOrCreateAt(settings, path)) return failed;
  MoveStartDirectory(state, folder);
  state.SettingsInUserFolder = true;
  return std::nullopt;
}

// Opens the settings file, creating it with its default content when it is
// missing: in the start folder, else in the per-user folder. Ends the
// program, with the cause of each attempt, when neither can hold it.
void OpenOrCreate(SettingsFile& settings, AppState& state, platform::Platform& platform) {
  std::vector<Failed> failures;
  // Once moved, SettingsPath is in the per-user folder: it is tried again there alone.
  if (!state.UserFolderAsked || state.SettingsInUserFolder) {
    std::optional<Failed> failed = OpenOrCreateAt(settings, state.SettingsPath);
    if (!failed) return;
    failures.push_back(*failed);
  }
  if (!state.SettingsInUserFolder) {
    std::optional<Failed> failed = OpenInUserFolder(settings, state);
    if (!failed) return;
    failures.push_back(*failed);
  }
  std::string text = kAlertText;
  for (const Failed& failure : failures) text += "\n" + failure.path + ": " + failure.cause.Text();
  platform.ShowMessageBox(kAlertTitle, text, kAlertType);
  EndProgram(platform);
}

}  // namespace

void LanguageCheck(AppState& state, platform::Platform& platform,
                   const ShowLanguageWindowFn& showLanguageWindow) {
  for (;;) {
    SettingsFile settings;
    OpenOrCreate(settings, state, platform);
    if (settings.TooLarge()) state.SettingsTooLarge = true;
    const auto chosen = FindChosenLanguage(settings);
    settings.Close();
    if (chosen) {
      state.ChosenLanguage = *chosen;
      return;
    }
    const LanguageWindowResult result = showLanguageWindow();
    if (result.kind == LanguageWindowResult::Kind::Chosen) {
      // A stored choice is found by the next round; one that could not be
      // stored still holds for this run (the next start asks again).
      if (!result.stored) {
        state.ChosenLanguage = result.language;
        return;
      }
      continue;
    }
    platform.ShowMessageBox(kClosedTitle, kClosedText, platform::kMbOk);
  }
}

}  // namespace app
