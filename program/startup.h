// The program's start-up sequence, from the global state to the main loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/main_window.h"
#include "ui/session.h"

namespace program {

// Ways to look into the start-up sequence; the program passes none.
struct StartupHooks {
  // Called once the session exists and the fonts are loaded, before the
  // language check (a test scripts its backend here).
  std::function<void(ui::Session&)> sessionReady;
  // The jobs of the main window's buttons; the program's own when empty.
  std::function<ui::MainJobs(ui::Session&)> makeJobs;
};

// How the program is to run, from its command line.
struct ProgramOptions {
  // --user-folder: keep the settings file and the update download in the
  // per-user folder from the start, whatever the start folder (the Linux
  // desktop entry starts the program so, in the home folder).
  bool userFolder = false;
  // The files given: once the main window is open, each is converted in
  // turn as a file dropped on it is (a name ending in ".png" read back into
  // text, any other file made into a PNG).
  std::vector<std::string> files;
};
inline constexpr const char* kUserFolderOption = "--user-folder";

// What the command line asks of the program.
struct CommandLine {
  enum class Request { Run, Help, Version, BadUsage };
  Request request = Request::Run;
  ProgramOptions options;  // for Run
  std::string error;       // for BadUsage: what was wrong
};

// Reads the arguments after the program's name (what the backend left of
// them): --user-folder, -h or --help, --version and files; "--" ends the
// options, so that a later argument is a file even when it starts with "-".
// Options may stand anywhere before it; the first of -h, --help, --version
// or an unknown option decides the request.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Answers a command line that does not run the program, on the standard
// streams: the help or the version on standard output, exit status 0, or 2
// with a line on standard error when standard output cannot be written; a
// usage error as what was wrong and the usage lines on standard error,
// exit status 1.
int AnswerCommandLine(const CommandLine& line);

// Sets up the state, loads fonts 0 and 1, runs the language check (with the
// language window), fills the catalogue, gives the platform the chosen
// language for its own texts, opens the main window, tells once, in the
// chosen language, where the settings went when the start folder could not
// hold them and when the settings file is too large to read, converts the
// files of `options` one after the other as dropped files, and runs the
// main loop. Leaves only through EndProgram, with exit code 0: when a
// file's job ends the program (a text too large), the files after it are
// not converted; when the main window cannot be opened the program ends at
// once.
int RunProgram(platform::Platform& platform, const StartupHooks& hooks = {}, const ProgramOptions& options = {});

}  // namespace program
