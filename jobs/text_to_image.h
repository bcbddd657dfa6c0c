// The two jobs that turn a text (a chosen file, or the clipboard's text) into a PNG.
#pragma once

#include <string>

#include "ui/job_outcome.h"
#include "ui/session.h"

namespace jobs {

// The TextFileButton's job: asks for a text file, draws its bytes into the
// WorkImage, asks for a PNG name (".png" added where missing) and writes it.
// The reading, drawing and writing run with the windows kept painted. A
// text that cannot be read (a typed name of a missing file too: nothing is
// created) or a PNG that cannot be written (a write-protected file is
// refused) shows the MsgError box, naming the file and the cause, blinks
// MsgError and ends Failed; a cancelled requester blinks MsgCanceled; a text
// too large shows the "Alert" box and ends EndProgram, for the loop to end
// the program.
ui::JobOutcome TextFileToImage(ui::Session& session);

// The same job with `path` as the chosen text file (a file dropped on the
// main window): everything after the open requester.
ui::JobOutcome TextFileToImage(ui::Session& session, const std::string& path);

// The ClipboardButton's job: the same for the clipboard's text, passed
// through the ScratchTextFile, which is deleted after drawing and before a
// too-large text ends the program. The MsgError box with the cause when the
// scratch file cannot be made safely.
ui::JobOutcome ClipboardToImage(ui::Session& session);

}  // namespace jobs
