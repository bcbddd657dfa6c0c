// The whole start-up through the fake: language choice, main window, the way out.
#include "program/startup.h"

#include <unistd.h>
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_file.h"
#include "codec/image_loader.h"
#include "codec/stream_decoder.h"
#include "resources/version.h"
#include "sysio/io_status.h"
#include "sysio/path_names.h"
#include "tests/support/codec_fixtures.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/file_modes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_settings_dir.h"
#include "tests/support/version_text.h"
#include "ui/language_window.h"
#include "ui/main_window.h"
#include "ui/status_line.h"

namespace {

// Fixture that moves the working directory into a temporary settings directory and runs
// program::RunProgram against a FakePlatform. The onIdle callback set up here records what the
// main window shows and then closes it, which is what lets each run come to an end.
class StartupTest : public ::testing::Test {
 protected:
  // The old working directory is captured in the initializer list, before the body switches it.
  // The destructor needs it to switch back, and relative names such as "notes.txt" in the tests
  // resolve inside dir.Path().
  StartupTest() : m_oldDirectory(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Path());
    // Once the main window waits for its first event, note what it shows and close it.
    platform.onIdle = [this] {
      // The result window is handled first: its editor text is recorded and the window closed. The
      // early return leaves the main window open, so the main window is recorded and closed only
      // on an idle when no result window is open.
      if (platform.IsWindowOpen(ui::kResultWindow)) {
        resultTexts.push_back(platform.GetGadgetText(ui::kResultEditor));
        platform.PushClose(ui::kResultWindow);
        return;
      }
      // Idles before the main window exists do nothing, so the queued clicks and closes drive the
      // language window.
      if (!platform.IsWindowOpen(ui::kMainWindow)) return;
      mainTitle = platform.windows.at(ui::kMainWindow).spec.title;
      // m_session is set only through the sessionReady hook; without it startDirectory stays
      // empty.
      if (m_session != nullptr) startDirectory = m_session->state.StartDirectory;
      statusText = platform.GetGadgetText(ui::kStatusLine);
      clipboardCaption = platform.GetGadgetText(ui::kClipboardButton);
      // Closing the main window on its first idle ends the run. These fields therefore hold the
      // state at the first wait, and they stay empty when the loop never waits.
      platform.PushClose(ui::kMainWindow);
    };
  }
  // Member destructors run after this body, so the temporary directories are removed only once the
  // process has left them.
  ~StartupTest() override { std::filesystem::current_path(m_oldDirectory); }

  // Runs with the default options (no files, no user-folder option); the tests compare the
  // optional exit code from fake::RunUntilEnd with 0.
  std::optional<int> Run() {
    return fake::RunUntilEnd([this] { program::RunProgram(platform, Hooks()); });
  }
  // Keeps the session, so that the main window's idle can read its state.
  program::StartupHooks Hooks() {
    program::StartupHooks hooks;
    hooks.sessionReady = [this](ui::Session& session) { m_session = &session; };
    return hooks;
  }
  int LanguageWindowOpenings() const {
    // Counts the recorded calls that equal exactly this string, so a chooser asked twice gives 2.
    return static_cast<int>(std::count(platform.calls.begin(), platform.calls.end(), "OpenWindow 24"));
  }

  fake::TempSettingsDir dir;
  fake::TempUserFolder user;  // where the per-user folder goes, when it is made
  fake::FakePlatform platform;
  std::string mainTitle, statusText, clipboardCaption, startDirectory;
  std::vector<std::string> resultTexts;  // what each result window showed

 private:
  std::filesystem::path m_oldDirectory;
  // Not owned; it is read only from onIdle, which runs inside a run.
  ui::Session* m_session = nullptr;
};

// Expected settings text after English is picked: one section per language with LNG = 1 only under
// English, then a LASTDIR section, all with CRLF line ends. The literal is split after the \xE7
// escape because the following 'a' would otherwise be read as another hex digit.
const std::string kEnglishChosen =
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 0\r\n"
    "[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n";

// No settings file at the start and one English click queued. The file written must equal
// kEnglishChosen, the first two fonts must be arial 11 and arial 8, and no message box may appear.
TEST_F(StartupTest, FirstStartInAnEmptyDirectoryAsksThenOpensTheMainWindowInThatLanguage) {
  platform.PushClick(ui::kLanguageWindow, ui::kEnglishButton);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LanguageWindowOpenings(), 1);
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen);
  EXPECT_EQ(mainTitle, fake::MainTitle());
  EXPECT_EQ(statusText, "Convert !");
  EXPECT_EQ(clipboardCaption, "CLIPBOARD TXT -> PNG");
  EXPECT_EQ(platform.platformLanguage, "en");
  EXPECT_EQ(platform.fonts.at(0), (platform::FontSpec{"arial", 11, false}));
  EXPECT_EQ(platform.fonts.at(1), (platform::FontSpec{"arial", 8, false}));
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// No click is queued here; the language window must not open at all.
TEST_F(StartupTest, LaterStartFindsTheChoiceWithoutAsking) {
  dir.WriteSettings(kEnglishChosen);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LanguageWindowOpenings(), 0);
  EXPECT_EQ(statusText, "Convert !");
}

// Queued events are used in order: the close brings one message box and a second opening, and the
// German click then decides the language.
TEST_F(StartupTest, ClosingTheChooserSaysOupppsAndAsksAgain) {
  platform.PushClose(ui::kLanguageWindow);
  platform.PushClick(ui::kLanguageWindow, ui::kGermanButton);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LanguageWindowOpenings(), 2);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, " ");
  EXPECT_EQ(platform.messageBoxes[0].text, "OUPPPS");
  EXPECT_EQ(statusText, "Konvertieren !");
  EXPECT_EQ(platform.platformLanguage, "de") << "the dialogues and buttons speak the chosen language";
}

// The settings file equals the defaults even though nothing was chosen, so the defaults are
// written before asking; the main window is never created.
TEST_F(StartupTest, ExitInTheChooserEndsWithZeroAndLeavesTheDefaults) {
  platform.PushClick(ui::kLanguageWindow, ui::kExitButton);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
  EXPECT_EQ(platform.windows.count(ui::kMainWindow), 0u);
}

// The defaults file is made read-only. The English choice still applies to this run and the
// chooser opens only once, yet the file keeps its bytes.
TEST_F(StartupTest, ReadOnlySettingsTakeTheChoiceForThisRunInsteadOfAskingForEver) {
  dir.WriteSettings(fake::kDefaultSettings);
  dir.MakeSettingsReadOnly();
  platform.PushClick(ui::kLanguageWindow, ui::kEnglishButton);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LanguageWindowOpenings(), 1);
  EXPECT_EQ(statusText, "Convert !");
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
}

// A folder named prefs.lng: a start folder that can neither give nor take
// the file, for root and under Wine too.
TEST_F(StartupTest, StartFolderThatCannotHoldTheSettingsUsesTheUserFolderAndSaysSo) {
  // A directory at the settings path can be neither read nor replaced as a file. The program moves
  // to the per-user folder, and its start directory becomes that folder plus the separator.
  std::filesystem::create_directory(dir.SettingsPath());
  platform.PushClick(ui::kLanguageWindow, ui::kEnglishButton);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LanguageWindowOpenings(), 1);
  EXPECT_EQ(statusText, "Convert !");
  EXPECT_EQ(startDirectory, user.Folder() + sysio::kPathSeparator) << "the update is downloaded there";
  EXPECT_EQ(user.ReadSettings(), kEnglishChosen);
  EXPECT_TRUE(std::filesystem::is_directory(dir.SettingsPath()));
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text,
            "This folder cannot be written: the settings and updates are kept in " + startDirectory);
  EXPECT_EQ(platform.messageBoxes[0].type, platform::kMbOk | platform::kMbIconInformation);
  EXPECT_FALSE(mainTitle.empty()) << "the program goes on to its main window";
  std::filesystem::remove(dir.SettingsPath());
}

// Both the start folder's and the user folder's settings paths are directories. The result is a
// single Alert naming each path with its cause, no language or main window, and still exit code 0.
TEST_F(StartupTest, NoPlaceForTheSettingsAlertsWithTheCausesAndEndsWithZero) {
  std::filesystem::create_directory(dir.SettingsPath());
  std::filesystem::create_directories(user.SettingsPath());
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, "Alert");
  // Taken from IoStatus itself rather than a literal, so the expectation follows that class's
  // wording for EISDIR.
  const std::string isAFolder = sysio::IoStatus::Failure(EISDIR).Text();
  EXPECT_EQ(platform.messageBoxes[0].text, "The settings file prefs.lng can be neither read nor created:\n" +
                                               dir.SettingsPath() + ": " + isAFolder + "\n" +
                                               user.SettingsPath() + ": " + isAFolder);
  EXPECT_EQ(platform.messageBoxes[0].type, 0x70u);
  EXPECT_EQ(LanguageWindowOpenings(), 0);
  EXPECT_EQ(platform.windows.count(ui::kMainWindow), 0u);
  std::filesystem::remove(dir.SettingsPath());
}

TEST_F(StartupTest, SettingsFileTooLargeIsKeptByteForByteAndNamedOnce) {
  // The file is kEnglishChosen plus a comment line of kMaxSettingsBytes dashes and CRLF. Its size
  // is kEnglishChosen.size() + 3 + kMaxSettingsBytes, over the limit even though it holds an
  // English choice.
  const std::string large = kEnglishChosen + ";" + std::string(app::kMaxSettingsBytes, '-') + "\r\n";
  dir.WriteSettings(large);
  platform.PushClick(ui::kLanguageWindow, ui::kGermanButton);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LanguageWindowOpenings(), 1) << "read as the defaults: no language chosen";
  EXPECT_EQ(statusText, "Konvertieren !");
  EXPECT_EQ(dir.ReadSettings(), large);
  // Only prefs.lng is left in the folder, and its bytes are unchanged.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"prefs.lng"}));
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  // The notice uses the German title, so it comes after the German choice and in that language.
  EXPECT_EQ(platform.messageBoxes[0].title, "Fehler");
  EXPECT_EQ(platform.messageBoxes[0].text, "Die Datei " + dir.SettingsPath() +
                                               " ist zu groß zum Lesen: sie bleibt unverändert, "
                                               "die Standardeinstellungen gelten");
}

// A plain file argument leaves userFolder false; only "--user-folder" sets it.
TEST_F(StartupTest, UserFolderOptionKeepsTheSettingsThereWithoutANotice) {
  EXPECT_FALSE(program::ParseCommandLine({"notes.txt"}).options.userFolder);
  const program::ProgramOptions options = program::ParseCommandLine({"--user-folder"}).options;
  ASSERT_TRUE(options.userFolder);
  platform.PushClick(ui::kLanguageWindow, ui::kEnglishButton);
  EXPECT_EQ(fake::RunUntilEnd([&] { program::RunProgram(platform, Hooks(), options); }), 0);
  EXPECT_EQ(user.ReadSettings(), kEnglishChosen);
  // With the option set, nothing at all is created in the start folder.
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_EQ(startDirectory, user.Folder() + sysio::kPathSeparator);
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// Each case gives the arguments and the expected request, userFolder, files and error. The cases
// show that "--" ends the options, so a later "--help", "-x.png" or "--" becomes a file. A lone
// "-" is a file too. The first of help, version or an unknown option decides the request.
// "offscreen" after "-platform" is kept as a file by this parser.
TEST(CommandLine, OptionsFilesAndWhatWasWrong) {
  using Request = program::CommandLine::Request;
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    bool userFolder;
    std::vector<std::string> files;
    std::string error;
  };
  const Case cases[] = {
      {{}, Request::Run, false, {}, ""},
      {{"a.txt", "--user-folder", "b.png"}, Request::Run, true, {"a.txt", "b.png"}, ""},
      {{"-", "--", "--help", "-x.png", "--"}, Request::Run, false, {"-", "--help", "-x.png", "--"}, ""},
      {{"a.txt", "-h"}, Request::Help, false, {"a.txt"}, ""},
      {{"--help", "--version"}, Request::Help, false, {}, ""},
      {{"--version", "--bogus"}, Request::Version, false, {}, ""},
      {{"--bogus", "--help"}, Request::BadUsage, false, {}, "unknown option '--bogus'"},
      {{"-platform", "offscreen"}, Request::BadUsage, false, {"offscreen"}, "unknown option '-platform'"},
  };
  for (const Case& c : cases) {
    const program::CommandLine line = program::ParseCommandLine(c.arguments);
    // Prints the argument list with any failure in this iteration.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.options.userFolder, c.userFolder);
    EXPECT_EQ(line.options.files, c.files);
    EXPECT_EQ(line.error, c.error);
  }
}

// The files of the command line take the road of dropped files once the
// main window is open: a PNG to the result window, any other file through
// the save requester into a PNG.
TEST_F(StartupTest, FilesGivenAreConvertedAfterTheStartUpAsDroppedOnesAre) {
  // Settings are preset so the chooser is skipped. The one queued requester answer names where the
  // text's PNG is saved.
  dir.WriteSettings(kEnglishChosen);
  fake::WriteWholeFile(dir.File("notes.txt"), "Hello\r\n");
  codec_fixtures::WriteBytes(dir.File("picture.PNG"), codec_fixtures::StreamPng("from the picture"));
  platform.requesterAnswers = {dir.File("notes.png")};
  program::ProgramOptions options;
  options.files = {"notes.txt", "picture.PNG"};
  EXPECT_EQ(fake::RunUntilEnd([&] { program::RunProgram(platform, Hooks(), options); }), 0);
  ASSERT_EQ(platform.requesters.size(), 1u) << "one save requester, for the text";
  EXPECT_EQ(platform.requesters[0].kind, platform::RequesterKind::Save);
  // The upper-case .PNG still goes the picture way, to the result window.
  EXPECT_EQ(resultTexts, std::vector<std::string>{"from the picture"});
  const codec::Result<codec::Image> saved = codec::LoadImageFile(dir.File("notes.png"));
  ASSERT_TRUE(saved.ok());
  // The saved PNG decodes back to the text's bytes, CRLF included.
  EXPECT_EQ(codec::DecodeStream(saved.value).bytes, "Hello\r\n");
  // Index of the first matching call, or calls.size() when it is absent; two absent calls compare
  // equal and fail EXPECT_LT.
  const auto opened = [&](const std::string& call) {
    return std::find(platform.calls.begin(), platform.calls.end(), call) - platform.calls.begin();
  };
  EXPECT_LT(opened("OpenWindow 0"), opened("OpenWindow 11"));
  EXPECT_FALSE(mainTitle.empty()) << "the main window goes on waiting once the files are done";
}

// Each file's job runs in turn, in the order given; one that ends the
// program (a text too large) ends it there, the main window closed.
TEST_F(StartupTest, FileWhoseJobEndsTheProgramEndsItThere) {
  // makeJobs replaces both drop jobs. Each job records its kind, its path and whether the main
  // window is open, and returns End only for "too-large.txt" and Failure otherwise.
  dir.WriteSettings(kEnglishChosen);
  std::vector<std::string> ran;
  program::StartupHooks hooks = Hooks();
  hooks.makeJobs = [&](ui::Session&) {
    ui::MainJobs jobs;
    const auto job = [&](const char* kind) {
      // kind is captured by copy because it is a parameter of the outer call and is gone once that
      // call returns.
      return [&, kind](const std::string& path) {
        ran.push_back(std::string(kind) + " " + path + (platform.IsWindowOpen(ui::kMainWindow) ? "" : " (no window)"));
        return path == "too-large.txt" ? ui::JobOutcome::End() : ui::JobOutcome::Failure("not there");
      };
    };
    jobs.textFileDropped = job("text");
    jobs.imageFileDropped = job("picture");
    return jobs;
  };
  const program::CommandLine line =
      program::ParseCommandLine({"missing.png", "--", "-notes.txt", "too-large.txt", "never.txt"});
  EXPECT_EQ(fake::RunUntilEnd([&] { program::RunProgram(platform, hooks, line.options); }), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"picture missing.png", "text -notes.txt", "text too-large.txt"}));
  EXPECT_FALSE(platform.IsWindowOpen(ui::kMainWindow));
  EXPECT_TRUE(mainTitle.empty()) << "the loop never waited";
}

TEST_F(StartupTest, MainWindowThatCannotOpenEndsWithZero) {
  dir.WriteSettings(kEnglishChosen);
  // The fake refuses to open the main window; the run must still end with 0.
  platform.failWindows = {ui::kMainWindow};
  EXPECT_EQ(Run(), 0);
}

#ifdef LETTERLOOM_PROGRAM_PATH

namespace fs = std::filesystem;

// Polls until `done` holds, for up to two minutes (a sanitized build on a busy machine).
bool WaitFor(const std::function<bool()>& done) {
  // 1200 polls of 100 ms is two minutes. The final check after the loop counts a condition met
  // during the last sleep.
  constexpr int kPolls = 1200;
  for (int poll = 0; poll < kPolls; ++poll) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The answers of the command line, from the program itself: no window, no
// settings file. On Linux with no display to open at all, so that an answer
// that started Qt would fail; Qt's own options are still taken before an
// unknown option is judged.
TEST(RealProgram, HelpVersionAndUsageErrorsAnswerWithoutAWindow) {
  // Runs the built program as a child with stderr in errors.txt and the temp folder as its working
  // directory.
  fake::TempDir temp;
  const fs::path errors = temp.Root() / "errors.txt";
#ifndef _WIN32
  fake::TempDir runtimeFolder;  // Qt's, for the run whose options Qt takes
  const fs::path runtime = runtimeFolder.Root();
  // The XDG base directory rules ask that a runtime folder have mode 0700.
  fs::permissions(runtime, fs::perms::owner_all);
#endif
  struct Run {
    int exitCode;
    std::string out, err;
  };
  // arguments is taken by value so the env prefix can be put in front of it. readOnlyOutput points
  // stdout at a read-only file named read-only.
  const auto run = [&](std::vector<std::string> arguments, bool readOnlyOutput = false) {
#ifdef _WIN32
    const std::string program = LETTERLOOM_PROGRAM_PATH;
#else
    const std::string program = "/usr/bin/env";
    const std::vector<std::string> noDisplay = {"-u",
                                                "DISPLAY",
                                                "-u",
                                                "WAYLAND_DISPLAY",
                                                "QT_QPA_PLATFORM=xcb",
                                                "XDG_RUNTIME_DIR=" + runtime.string(),
                                                LETTERLOOM_PROGRAM_PATH};
    arguments.insert(arguments.begin(), noDisplay.begin(), noDisplay.end());
#endif
    const std::string output = readOnlyOutput ? (temp.Root() / "read-only").string() : "";
    fake::ProgramResult result =
        fake::RunProgram(program, arguments, {"", output, errors.string(), temp.Root().string(), readOnlyOutput});
    std::string err = fake::ReadWholeFile(errors);
    // Carriage returns are removed from both outputs before comparing.
    for (std::string* text : {&result.out, &err}) std::erase(*text, '\r');  // Windows' text mode
    return Run{result.exitCode, result.out, err};
  };
  const std::string version = std::string("letterloom ") + resources::kVersionText + "\n";

  // A file before "--help" still gives help: exit 0, the usage line first, a line describing
  // --user-folder, and nothing on stderr. "-h" prints the same.
  const Run help = run({"a.txt", "--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("usage: letterloom [--user-folder] [--] [FILE...]\n")) << help.out;
  EXPECT_NE(help.out.find("\n  --user-folder  "), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(run({"-h"}).out, help.out);
  const Run shown = run({"--version"});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.out, version);

  // A stdout that cannot be written gives exit code 2 and exactly one line on stderr.
  const Run unwritable = run({"--version"}, true);
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_TRUE(unwritable.err.starts_with("letterloom: standard output: cannot write: ")) << unwritable.err;
  EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1) << unwritable.err;

#ifdef _WIN32
  const Run bad = run({"--bogus", "--version"});
#else
  // "-platform offscreen" is taken by Qt, so the version is printed as usual, and "--bogus" after
  // it is the option judged unknown.
  EXPECT_EQ(run({"-platform", "offscreen", "--version"}).out, version);
  const Run bad = run({"-platform", "offscreen", "--bogus", "--version"});
#endif
  // Exit code 1, no stdout, and stderr holding the error followed by the usage.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("letterloom: unknown option '--bogus'\nusage: letterloom ")) << bad.err;
  // The two entries are errors.txt and the read-only output file.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Root()), fs::directory_iterator()), 2)
      << "nothing but the test's own two files: no prefs.lng";
}

// The desktop program itself in its own process, started where it cannot
// keep prefs.lng: it opens (its language window waits) with the settings
// file in the per-user folder, and leaves nothing in the start folder.
#ifdef _WIN32

// Root ignores file modes under Wine: a folder named prefs.lng makes the
// start folder unusable instead.
TEST(RealProgram, StartFolderThatCannotHoldTheSettingsKeepsThemInAppData) {
  // APPDATA is inherited from the test process. The start folder holds a prefs.lng directory, so
  // the settings can only go to the user folder.
  fake::TempDir root;
  fake::TempUserFolder user;  // APPDATA for the program, inherited
  const fs::path start = root.Root() / "start";
  fs::create_directories(start / "prefs.lng");
  fake::RunningProgram running(LETTERLOOM_PROGRAM_PATH, {},
                               {"", (root.Root() / "out.txt").string(), (root.Root() / "errors.txt").string(),
                                start.string()});
  ASSERT_TRUE(running.Started());
  // The defaults appearing in the user folder means the program got as far as its language window.
  const bool opened = WaitFor([&] { return user.ReadSettings() == fake::kDefaultSettings; });
  // Terminated before any check, so a failed wait does not leave the process running.
  running.Terminate();
  const fake::ProgramResult result = running.Finish();
  EXPECT_TRUE(opened) << fake::ReadWholeFile(root.Root() / "errors.txt");
  EXPECT_TRUE(result.terminated) << "still running, at its language window; exit code " << result.exitCode;
  EXPECT_TRUE(fs::is_directory(start / "prefs.lng"));
  // The start folder still holds only the prefs.lng directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(start), fs::directory_iterator()), 1);
}

#else

// The value of the desktop entry's `key`, empty when it has none.
std::string DesktopEntryValue(const std::string& key) {
  // The path is relative to the test source folder. The first line starting with key= wins, and
  // the result is empty if the file or key is missing.
  std::ifstream entry(std::string(LETTERLOOM_TEST_SOURCE_DIR) + "/../resources/letterloom.desktop");
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
}

// The words of the desktop entry's Exec= line as a desktop starts it with
// no file: the program, then its arguments ("%F" stands for no word).
std::vector<std::string> DesktopEntryCommand() {
  // "%F" is the placeholder a desktop replaces with no word when no file is given. "letterloom
  // --user-folder %F" becomes the program and "--user-folder".
  std::istringstream words(DesktopEntryValue("Exec"));
  std::vector<std::string> command;
  for (std::string word; words >> word;) {
    if (word != "%F") command.push_back(word);
  }
  return command;
}

// Run as a user who may not write the start folder: as root (CI), the
// program runs as nobody through setpriv; as anyone else, the start folder
// has no write bit. The desktop entry's command, started in the home
// folder, must keep the settings in the per-user folder as well.
TEST(RealProgram, UnwritableStartFolderOrDesktopEntryKeepTheSettingsInTheUserFolder) {
  // As root, the child runs as nobody through setpriv; the test is skipped if either is missing.
  // Otherwise it runs as the current user with the start folder's write bits removed.
  const bool root = ::geteuid() == 0;
  const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
  const std::string setpriv = "/usr/bin/setpriv";
  if (root && (nobody == nullptr || !fs::exists(setpriv))) GTEST_SKIP() << "as root, with no nobody or setpriv";
  // The uid and gid of the run user, later checked as the owner of the created settings file.
  const unsigned uid = root ? nobody->pw_uid : ::geteuid();
  const unsigned gid = root ? nobody->pw_gid : ::getegid();

  const std::vector<std::string> entry = DesktopEntryCommand();
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry[0], "letterloom") << "the installed program itself, no shell around it";
  // A file manager offers it for texts and pictures, and gives it the files chosen.
  EXPECT_EQ(DesktopEntryValue("Exec"), "letterloom --user-folder %F");
  EXPECT_EQ(DesktopEntryValue("MimeType"), "text/plain;image/png;");

  struct Case {
    const char* name;
    bool desktopEntry;
  };
  for (const Case c : {Case{"started in a folder it cannot write", false},
                       Case{"started by the desktop entry in the home folder", true}}) {
    SCOPED_TRACE(c.name);
    fake::TempDir temp;
    const fs::path start = temp.Root() / "start", home = temp.Root() / "home", runtime = temp.Root() / "runtime";
    const fs::path config = home / "config", userFolder = config / "letterloom";
    for (const fs::path& folder : {start, home, runtime}) fs::create_directory(folder);
    // Mode 0755 on the temp root lets the run user reach home and runtime when the child runs as
    // nobody.
    fs::permissions(temp.Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // The start folder stays root's, or loses its write bits; home and runtime are the user's.
    if (root) {
      // Only home and runtime change owner; the start folder stays root's and so cannot be written
      // by nobody.
      ASSERT_EQ(::chown(home.c_str(), uid, gid), 0);
      ASSERT_EQ(::chown(runtime.c_str(), uid, gid), 0);
    } else {
      fs::permissions(start, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    fs::permissions(runtime, fs::perms::owner_all);

    std::vector<std::string> command;
    if (root) {
      // setpriv sets real and effective ids to nobody's and clears supplementary groups; "--" ends
      // its options.
      command = {setpriv, "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups", "--"};
    }
    // HOME and XDG_CONFIG_HOME point into the temp tree, so the per-user folder is expected at
    // config/letterloom. The offscreen platform needs no display.
    command.insert(command.end(), {"/usr/bin/env", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string(),
                                   "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=offscreen",
                                   LETTERLOOM_PROGRAM_PATH});
    // The desktop case appends the entry's words after the program path and starts in home.
    if (c.desktopEntry) command.insert(command.end(), entry.begin() + 1, entry.end());
    const fs::path folder = c.desktopEntry ? home : start;
    fake::RunningProgram running(command[0], {command.begin() + 1, command.end()},
                                 {"", (temp.Root() / "out.txt").string(), (temp.Root() / "errors.txt").string(),
                                  folder.string()});
    ASSERT_TRUE(running.Started());
    // The defaults written to the user folder mark that the program reached its language window.
    const bool opened =
        WaitFor([&] { return fake::ReadWholeFile(userFolder / "prefs.lng") == fake::kDefaultSettings; });
    running.Terminate();
    const fake::ProgramResult result = running.Finish();
    EXPECT_TRUE(opened) << fake::ReadWholeFile(temp.Root() / "errors.txt");
    EXPECT_TRUE(result.terminated) << "still running, at its language window; exit code " << result.exitCode;
    // Nothing may be left in the start folder, and no prefs.lng may land in home itself.
    EXPECT_TRUE(fs::is_empty(start));
    EXPECT_FALSE(fs::exists(home / "prefs.lng")) << "no loose files in the home folder";
    // The user folder and config folder must carry no group or other permission bits.
    EXPECT_EQ(fake::ModeOf(userFolder) & 0077, 0u);
    EXPECT_EQ(fake::ModeOf(config) & 0077, 0u);
    struct stat made {};
    ASSERT_EQ(::stat((userFolder / "prefs.lng").c_str(), &made), 0);
    // The settings file must belong to the user the program ran as, not to root.
    EXPECT_EQ(made.st_uid, uid);
  }
}

#endif
#endif  // LETTERLOOM_PROGRAM_PATH

}  // namespace
