// The main window (window 0), its gadgets and its event loop.
#pragma once

#include <functional>
#include <string>

#include "ui/job_outcome.h"
#include "ui/numbers.h"
#include "ui/session.h"

namespace ui {

// The jobs the five buttons start; the info button's job is ToggleInfoPanel.
// A file dropped on the main window starts the picture job with it when its
// name ends in ".png" (any case), else the text-file job with it. Each job
// tells the user how it went itself and returns how it ended.
struct MainJobs {
  std::function<JobOutcome()> textFileToImage;
  std::function<JobOutcome()> clipboardToImage;
  std::function<JobOutcome()> imageToText;
  std::function<JobOutcome()> checkForUpdate;
  std::function<JobOutcome(const std::string& path)> textFileDropped;
  std::function<JobOutcome(const std::string& path)> imageFileDropped;
};

// Builds window 0 with every gadget, font, tooltip and colour, and lets it
// take dropped files. False when the window cannot be opened (nothing else
// is built then).
bool OpenMainWindow(Session& session);

// Runs until window 0 is closed or a job ends with EndProgram, then ends
// the program through EndProgram.
[[noreturn]] void MainLoop(Session& session, const MainJobs& jobs);

// Runs the job that takes a file of that name, as for a file dropped on
// window 0 (the files of the program's command line take this road too).
JobOutcome RunFileJob(const MainJobs& jobs, const std::string& path);

// The info button's job: switches between the buttons and the credits panel.
void ToggleInfoPanel(Session& session);

// Hides (true) or shows the three conversion buttons and the update button.
void SetMainButtonsHidden(Session& session, bool hidden);

}  // namespace ui
