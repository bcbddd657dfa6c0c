// The result window (window 11): shows DecodedText for editing, copying and saving.
#pragma once

#include <string>

#include "ui/job_outcome.h"
#include "ui/numbers.h"
#include "ui/session.h"

namespace ui {

// What the result window tells once it is open, besides showing the text.
struct ResultNotice {
  // A text that is not whole (a picture cut short): shown in a MsgError box,
  // and the job then has not completed.
  std::string warning;
  // Something worth knowing about a whole text (a picture without a
  // Letterloom text): shown in an "Info" box.
  std::string info;
};

// Opens window 11 with session.decodedText, closes the progress window,
// tells the notice (and how many zero bytes the text holds, when it holds
// any) in one box, and runs the window's own loop until a close request
// from any window; then shows window 0 again and blinks MsgCompleted, or
// MsgError after a warning. Done, or Failed with the warning; Failed when
// the window cannot be built.
JobOutcome RunResultWindow(Session& session, const ResultNotice& notice = {});

}  // namespace ui
