// The job that reads the text back out of a chosen PNG and shows it in the result window.
#pragma once

#include <string>

#include "ui/job_outcome.h"
#include "ui/session.h"

namespace jobs {

// The ImageFileButton's job: asks for a PNG, decodes its pixel stream into
// session.decodedText and runs the result window. Ends silently (Cancelled)
// when the requester is cancelled. A name that opens no file (a typed name
// of a missing file, a folder, a file it may not read) or a file that loads
// as no picture is reported in a MsgError box that names the file and the
// cause, with no result window (Failed). A Letterloom picture gives its
// text's bytes exactly; one cut short shows what was recovered and says how
// many bytes of how many were read (Failed); any other picture is read by
// the pixel rules and the user is told it holds no Letterloom text.
// Loading and decoding run with the windows kept painted.
ui::JobOutcome ImageToText(ui::Session& session);

// The same job with `path` as the chosen PNG (a file dropped on the main
// window): everything after the requester.
ui::JobOutcome ImageToText(ui::Session& session, const std::string& path);

}  // namespace jobs
