// The start-up values of the program-wide state.
#include "app/app_state.h"

#include "app/message_catalogue.h"
#include "resources/version.h"
#include "sysio/files.h"
#include "sysio/path_names.h"

#ifndef LETTERLOOM_UPDATE_HOST
#error "LETTERLOOM_UPDATE_HOST must name the maker's web server (set by CMake)"
#endif

namespace app {
namespace {

constexpr const char* kUpdateInfoPath = "/fr/downloads/letterloom.txt";
// The update archive is this platform's release: the Windows zip, or the Debian package.
#ifdef _WIN32
constexpr const char* kUpdateArchivePath = "/fr/downloads/letterloom.zip";
#else
constexpr const char* kUpdateArchivePath = "/fr/downloads/letterloom_amd64.deb";
#endif
// Appended to TempDirectory, which always ends with a separator, so plain concatenation gives a
// whole path.
constexpr const char* kScratchFileName = "letterloomtemp.orvanto";
constexpr const char* kFontFace = "arial";
constexpr int kMainFontPoints = 11;
constexpr int kSmallFontPoints = 8;

}  // namespace

const char* UpdateHost() { return LETTERLOOM_UPDATE_HOST; }

// The order of steps matters: StartDirectory must be set, with its separator, before CurrentFolder
// copies it, and TempDirectory must be set before ScratchPath is built from it.
AppState MakeAppState(const std::string& currentDirectory, const std::string& tempDirectory) {
  AppState state;
  state.VersionString = resources::kVersionText;
  // Both update URLs are built on this one prefix.
  const std::string server = std::string("http://") + UpdateHost();
  state.UpdateInfoUrl = server + kUpdateInfoPath;
  state.UpdateArchiveUrl = server + kUpdateArchivePath;
  MoveStartDirectory(state, currentDirectory);
  state.ContactsText = MakeContactsText();
  state.MainFont = {kFontFace, kMainFontPoints, false};
  state.SmallFont = {kFontFace, kSmallFontPoints, false};
  state.TempDirectory = sysio::WithTrailingSeparator(tempDirectory);
  state.ScratchPath = state.TempDirectory + kScratchFileName;
  state.CurrentFolder = state.StartDirectory;
  state.InfoShown = 0;
  state.TextToImageCaption = "TXT -> PNG";
  state.ImageToTextCaption = "PNG -> TXT";
  return state;
}

// Only StartDirectory and SettingsPath change; the language check calls this again to move both
// into the per-user folder.
void MoveStartDirectory(AppState& state, const std::string& folder) {
  state.StartDirectory = sysio::WithTrailingSeparator(folder);
  state.SettingsPath = state.StartDirectory + kSettingsFileName;
}

AppState MakeAppStateForProcess() {
  return MakeAppState(sysio::CurrentFolder(), sysio::TemporaryFolder());
}

}  // namespace app
