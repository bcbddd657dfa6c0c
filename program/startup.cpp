// The program's start-up sequence, from the global state to the main loop.
#include "program/startup.h"

#include "app/app_state.h"
#include "app/language_check.h"
#include "app/message_catalogue.h"
#include "jobs/check_for_update.h"
#include "jobs/image_to_text.h"
#include "jobs/text_to_image.h"
#include "resources/version.h"
#include "sysio/io_status.h"
#include "sysio/output_file.h"
#include "ui/language_window.h"
#include "ui/main_window.h"
#include "ui/session.h"

#include <cstdio>
#include <string>

namespace program {
namespace {

constexpr const char* kNoticeTitle = "Info";
constexpr const char* kProgramName = "letterloom";
constexpr const char* kEndOfOptions = "--";

// The exit statuses AnswerCommandLine returns: 0 once the help or version is written (or for Run),
// 1 for a usage error, 2 when standard output cannot take the text.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitCannotWrite = 2;

constexpr char kUsage[] =
    "usage: letterloom [--user-folder] [--] [FILE...]\n"
    "       letterloom -h | --help | --version\n";

#ifdef _WIN32
constexpr char kUserFolder[] = "%APPDATA%\\Letterloom";
constexpr char kOtherOptions[] = "";
#else
constexpr char kUserFolder[] = "$XDG_CONFIG_HOME/letterloom";
constexpr char kOtherOptions[] =
    "\n"
    "Qt's own options are taken as well, such as -platform NAME.\n";
#endif

// Puts together what --help prints: the usage lines, the description and the options. The user
// folder and the closing note on Qt's options are chosen at compile time, and on Windows that note
// is empty.
std::string HelpText() {
  return std::string(kUsage) +
         "\n"
         "Opens the window that turns a text into a PNG picture and a picture\n"
         "back into text. Each FILE is then converted in turn, as a file dropped\n"
         "on the window is: a PNG (a name ending in \".png\") is read back into\n"
         "text, shown in the result window; any other file is made into a PNG,\n"
         "named in the save dialogue.\n"
         "\n"
         "  --user-folder  keeps prefs.lng and the downloaded update in " + kUserFolder + "\n"
         "                 from the start, whatever folder the program starts in\n"
         "  -h, --help     prints this text\n"
         "  --version      prints the program's name and version\n"
         "  --             ends the options: a later argument is a FILE even when\n"
         "                 it starts with \"-\"\n" +
         kOtherOptions;
}

// Runs before the hooks and the language check, so both fonts are loaded before the language
// window can be shown.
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
  // UserFolderAsked comes from --user-folder, so a user who asked for the per-user folder gets no
  // notice that the settings went there.
  if (state.SettingsInUserFolder && !state.UserFolderAsked) {
    session.platform.ShowMessageBox(kNoticeTitle, app::FillIn(texts.MsgSettingsElsewhere, {state.StartDirectory}),
                                    platform::kMbOk | platform::kMbIconInformation);
  }
  if (state.SettingsTooLarge) {
    session.platform.ShowMessageBox(texts.MsgError, app::FillIn(texts.MsgSettingsTooLarge, {state.SettingsPath}),
                                    platform::kMbOk | platform::kMbIconWarning);
  }
}

// Each job holds only a reference to the session, so the jobs must not outlive the session in
// RunProgram they were made from.
ui::MainJobs MakeMainJobs(ui::Session& session) {
  ui::MainJobs jobs;
  jobs.textFileToImage = [&session] { return jobs::TextFileToImage(session); };
  jobs.clipboardToImage = [&session] { return jobs::ClipboardToImage(session); };
  jobs.imageToText = [&session] { return jobs::ImageToText(session); };
  jobs.checkForUpdate = [&session] { return jobs::CheckForUpdate(session); };
  // The dropped-file jobs run the same conversions as the buttons, but on the path given.
  jobs.textFileDropped = [&session](const std::string& path) { return jobs::TextFileToImage(session, path); };
  jobs.imageFileDropped = [&session](const std::string& path) { return jobs::ImageToText(session, path); };
  return jobs;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // options turns false at the first "--" and never back; decided turns true at the first of -h,
  // --help, --version or an unknown option, so any later one of these is skipped without a check
  // or an error.
  bool options = true, decided = false;
  for (const std::string& argument : arguments) {
    if (options && argument == kEndOfOptions) {
      options = false;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      // Taken anywhere before "--", even after the deciding option, and it never decides the
      // request.
      if (argument == kUserFolderOption) {
        line.options.userFolder = true;
      } else if (!decided) {
        decided = true;
        using Request = CommandLine::Request;
        // Example: {"--user-folder", "--version", "-x", "a.txt"} gives Version with userFolder set
        // and files {"a.txt"}, and "-x" is never judged; after "--", "-h" would be a file.
        line.request = argument == "-h" || argument == "--help" ? Request::Help
                       : argument == "--version"               ? Request::Version
                                                               : Request::BadUsage;
        if (line.request == Request::BadUsage) line.error = "unknown option '" + argument + "'";
      }
    } else {
      // Files are gathered whatever the request, but only Run uses them.
      line.options.files.push_back(argument);
    }
  }
  return line;
}

int AnswerCommandLine(const CommandLine& line) {
  using Request = CommandLine::Request;
  if (line.request == Request::Run) return kExitOk;  // nothing to answer: the program runs
  if (line.request == Request::BadUsage) {
    std::fprintf(stderr, "%s: %s\n%s", kProgramName, line.error.c_str(), kUsage);
    return kExitUsage;
  }
  const std::string text = line.request == Request::Help
                               ? HelpText()
                               : std::string(kProgramName) + " " + resources::kVersionText + "\n";
  // Commit is tried only when Write succeeded; either failure ends in exit status 2 with the
  // system's wording of the cause.
  sysio::OutputFile out = sysio::OutputFile::StandardOutput();
  sysio::IoStatus written = out.Write(text);
  if (written) written = out.Commit();
  if (written) return kExitOk;
  std::fprintf(stderr, "%s: standard output: cannot write: %s\n", kProgramName, written.Text().c_str());
  return kExitCannotWrite;
}

int RunProgram(platform::Platform& platform, const StartupHooks& hooks, const ProgramOptions& options) {
  ui::Session session(platform);
  session.state = app::MakeAppStateForProcess();
  // Set before the language check, and read again by ShowSettingsNotices to spare the user a
  // notice about a folder they asked for.
  session.state.UserFolderAsked = options.userFolder;
  LoadFonts(platform, session.state);
  if (hooks.sessionReady) hooks.sessionReady(session);
  app::LanguageCheck(session.state, platform, [&session] { return ui::ShowLanguageWindow(session); });
  // The catalogue can be filled only here, after the language check has set ChosenLanguage; the
  // notices below take their texts from it.
  session.catalogue =
      app::FillCatalogue(session.state.ChosenLanguage, session.state.VersionString, session.state.ContactsText);
  platform.SetPlatformLanguage(app::LanguageCode(session.state.ChosenLanguage));
  // The loop needs window 0 to receive any event; without it there is nothing to wait for.
  if (!ui::OpenMainWindow(session)) app::EndProgram(platform);
  ShowSettingsNotices(session);
  const ui::MainJobs jobs = hooks.makeJobs ? hooks.makeJobs(session) : MakeMainJobs(session);
  for (const std::string& file : options.files) {
    // A job that ends the program stops the run at that file: EndProgram does not come back, so
    // the later files are not converted and the main loop is never reached.
    if (ui::RunFileJob(jobs, file).kind == ui::JobOutcome::Kind::EndProgram) {
      platform.CloseWindow(ui::kMainWindow);
      app::EndProgram(platform);
    }
  }
  // The buttons and dropped files use the same jobs as the command-line files.
  ui::MainLoop(session, jobs);
}

}  // namespace program
