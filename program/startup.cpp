// The program's start-up sequence, from the global state to the main loop.
#include "program/startup.h"

#include "app/app_state.h"
#include "app/language_check.h"
#include "app/message_catalogue.h"
#include "jobs/check_for_update.h"
#include "jobs/image_to_text.h"
#include "jobs/text_to_image.h"
#include "ui/language_window.h"
#include "ui/main_window.h"
#include "ui/session.h"

#include <string>

namespace program {
namespace {

constexpr const char* kNoticeTitle = "Info";

void LoadFonts(platform::Platform& platform, const app::AppState& state) {
  // A font that cannot be loaded is not reported; the gadgets keep the platform's font.
  platform.LoadFont(app::kMainFontNumber, state.MainFont);
  platform.LoadFont(app::kSmallFontNumber, state.SmallFont);
}

// The notices of the language check's decisions, in the chosen language:
// once a run, over the main window.
void ShowSettingsNotices(ui::Session& session) {
  const app::AppState& state = session.state;
  const app::MessageCatalogue& texts = session.catalogue;
  if (state.SettingsInUserFolder && !state.UserFolderAsked) {
    session.platform.ShowMessageBox(kNoticeTitle, app::FillIn(texts.MsgSettingsElsewhere, {state.StartDirectory}),
                                    platform::kMbOk | platform::kMbIconInformation);
  }
  if (state.SettingsTooLarge) {
    session.platform.ShowMessageBox(texts.MsgError, app::FillIn(texts.MsgSettingsTooLarge, {state.SettingsPath}),
                                    platform::kMbOk | platform::kMbIconWarning);
  }
}

ui::MainJobs MakeMainJobs(ui::Session& session) {
  ui::MainJobs jobs;
  jobs.textFileToImage = [&session] { return jobs::TextFileToImage(session); };
  jobs.clipboardToImage = [&session] { return jobs::ClipboardToImage(session); };
  jobs.imageToText = [&session] { return jobs::ImageToText(session); };
  jobs.checkForUpdate = [&session] {
    jobs::CheckForUpdate(session);
    return ui::JobOutcome::Completed();
  };
  jobs.textFileDropped = [&session](const std::string& path) { return jobs::TextFileToImage(session, path); };
  jobs.imageFileDropped = [&session](const std::string& path) { return jobs::ImageToText(session, path); };
  return jobs;
}

}  // namespace

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  for (const std::string& argument : arguments) {
    if (argument == kUserFolderOption) options.userFolder = true;
  }
  return options;
}

int RunProgram(platform::Platform& platform, const StartupHooks& hooks, const ProgramOptions& options) {
  ui::Session session(platform);
  session.state = app::MakeAppStateForProcess();
  session.state.UserFolderAsked = options.userFolder;
  LoadFonts(platform, session.state);
  if (hooks.sessionReady) hooks.sessionReady(session);
  app::LanguageCheck(session.state, platform, [&session] { return ui::ShowLanguageWindow(session); });
  session.catalogue =
      app::FillCatalogue(session.state.ChosenLanguage, session.state.VersionString, session.state.ContactsText);
  platform.SetPlatformLanguage(app::LanguageCode(session.state.ChosenLanguage));
  session.pixels.clear();
  // The loop needs window 0 to receive any event; without it there is nothing to wait for.
  if (!ui::OpenMainWindow(session)) app::EndProgram(platform);
  ShowSettingsNotices(session);
  ui::MainLoop(session, hooks.makeJobs ? hooks.makeJobs(session) : MakeMainJobs(session));
}

}  // namespace program
