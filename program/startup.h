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

// What the command line asks of the program.
struct ProgramOptions {
  // --user-folder: keep the settings file and the update download in the
  // per-user folder from the start, whatever the start folder (the Linux
  // desktop entry starts the program so, in the home folder).
  bool userFolder = false;
};
inline constexpr const char* kUserFolderOption = "--user-folder";

// The options among the arguments after the program's name (what the
// backend left of them); anything else is ignored.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

// Sets up the state, loads fonts 0 and 1, runs the language check (with the
// language window), fills the catalogue, gives the platform the chosen
// language for its own texts, opens the main window, tells once, in the
// chosen language, where the settings went when the start folder could not
// hold them and when the settings file is too large to read, and runs the
// main loop. Leaves only through EndProgram, with exit code 0; when the
// main window cannot be opened the program ends at once.
int RunProgram(platform::Platform& platform, const StartupHooks& hooks = {}, const ProgramOptions& options = {});

}  // namespace program
