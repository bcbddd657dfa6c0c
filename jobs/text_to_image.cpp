// TextFileToImage and ClipboardToImage: from a text to a drawn WorkImage to a written PNG.
#include "jobs/text_to_image.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/settings_file.h"
#include "codec/encode_stream.h"
#include "codec/png_writer.h"
#include "sysio/io_status.h"
#include "sysio/output_file.h"
#include "sysio/scratch_file.h"
#include "sysio/user_file.h"
#include "ui/file_name.h"
#include "ui/requesters.h"
#include "ui/status_line.h"

namespace jobs {
namespace {

constexpr int kSettleDelayMs = 500;  // the pause between drawing and the save requester
constexpr const char* kAlertTitle = "Alert";
constexpr const char* kPngExtension = "png";

// The "Alert" box; the loop then ends the program.
ui::JobOutcome RefuseTooLarge(ui::Session& session) {
  session.platform.ShowMessageBox(kAlertTitle, session.catalogue.MsgTooManyChars, platform::kMbOk);
  return ui::JobOutcome::End();
}

// A failure the status line must show in place of "Please Wait", from the
// moment its box appears; blinked, so that it outlasts a "Please Wait" blink
// still running.
void ShowFailedInStatus(ui::Session& session) { ui::BlinkStatus(session, session.catalogue.MsgError); }

// The failure in its box, with the status line saying it went wrong.
ui::JobOutcome Refuse(ui::Session& session, const ui::FileFailure& failure) {
  ShowFailedInStatus(session);
  ui::ShowErrorBox(session, failure);
  return ui::JobOutcome::Failure(ui::DescribeFailure(failure));
}

// The cause of a codec failure on a file, in the user's words.
std::string CauseOf(const ui::Session& session, codec::Error error, const sysio::IoStatus& cause) {
  return ui::PictureFailure(session, {}, error, cause).cause;
}

// Draws the read stream into the WorkImage; nothing when it was drawn,
// else how the job ends (a text too large ends the program). The stream is
// spent here: its memory goes before the save requester is shown.
std::optional<ui::JobOutcome> Draw(ui::Session& session, const std::string& source, codec::PixelList pixels,
                                   const codec::TextRead& read) {
  codec::Result<codec::Image> drawn;
  session.platform.RunKeepingPainted([&] { drawn = codec::DrawStreamImage(pixels, read.textBytes); });
  if (drawn.error == codec::Error::TooLarge) return RefuseTooLarge(session);
  if (!drawn.ok()) return Refuse(session, {source, CauseOf(session, drawn.error, drawn.cause)});
  session.images.PutImage(codec::WorkImage, std::move(drawn.value));
  return std::nullopt;
}

// Writes the WorkImage as a PNG at `path` by the rule of an output file: a
// write-protected file or a folder is refused and left as it was.
std::optional<ui::FileFailure> WritePng(const ui::Session& session, const std::string& path) {
  const codec::Image* image = session.images.Find(codec::WorkImage);
  if (image == nullptr) return ui::FileFailure{path, session.catalogue.MsgError};
  const codec::Result<std::string> png = codec::EncodePng(*image);
  if (!png.ok()) return ui::FileFailure{path, CauseOf(session, png.error, png.cause)};
  return ui::RunFileStep(path, [&] { return sysio::WriteOutputFile(path, png.value); });
}

// The pause before the save requester, with the windows kept drawn.
void Settle(ui::Session& session) {
  session.platform.RunKeepingPainted([&session] { session.platform.Delay(kSettleDelayMs); });
}

// The save requester and the writing, with the last folder of `kind`.
ui::JobOutcome SavePng(ui::Session& session, app::FolderKind kind) {
  const app::MessageCatalogue& texts = session.catalogue;
  std::string path =
      ui::AskForFile(session, platform::RequesterKind::Save, kind, texts.MsgSavePng, texts.MsgPngPattern);
  if (path.empty()) {
    ui::BlinkStatus(session, texts.MsgCanceled);
    return ui::JobOutcome::Cancel();
  }
  path = ui::AddMissingExtension(path, kPngExtension);
  ui::OpenProgressWindow(session);
  std::optional<ui::FileFailure> failure;
  session.platform.RunKeepingPainted([&] { failure = WritePng(session, path); });
  ui::CloseProgressWindow(session);
  // A PNG that was not written is not reported as done, and its folder is not remembered.
  if (failure) return Refuse(session, *failure);
  ui::BlinkStatus(session, texts.MsgCompleted);
  ui::RememberFolder(session, path, kind);
  return ui::JobOutcome::Completed();
}

}  // namespace

ui::JobOutcome TextFileToImage(ui::Session& session) {
  const app::MessageCatalogue& texts = session.catalogue;
  const std::string path = ui::AskForFile(session, platform::RequesterKind::Open, app::kTextFolder,
                                          texts.MsgLoadText, texts.MsgTextPattern);
  if (path.empty()) {
    ui::BlinkStatus(session, texts.MsgCanceled);
    return ui::JobOutcome::Cancel();
  }
  return TextFileToImage(session, path);
}

ui::JobOutcome TextFileToImage(ui::Session& session, const std::string& path) {
  const app::MessageCatalogue& texts = session.catalogue;
  // The file is opened twice: here only to test it, then by the read. The
  // test takes nothing but a regular file, so a folder, a pipe or a device
  // is refused with its cause before the windows are held for the read,
  // which would take whatever such a source gives for as long as it gives
  // it. Both opens are for reading only, so a write-protected text converts
  // as well, and a typed name of a missing file is refused, never created.
  if (const sysio::IoStatus opened = sysio::TryOpenForReading(path); !opened) {
    return Refuse(session, {path, opened.Text()});
  }
  codec::PixelList pixels;  // the stream, from the read to the drawing
  codec::TextRead read;
  session.platform.RunKeepingPainted([&] { read = codec::ReadStreamSource(path, pixels); });
  if (read.error == codec::Error::CannotOpen || read.error == codec::Error::CannotRead) {
    return Refuse(session, {path, CauseOf(session, read.error, read.cause)});
  }
  ui::RememberFolder(session, path, app::kTextFolder);
  if (read.error == codec::Error::TooLarge) return RefuseTooLarge(session);
  if (std::optional<ui::JobOutcome> ended = Draw(session, path, std::move(pixels), read)) return *ended;
  Settle(session);
  ui::SetStatusText(session, texts.MsgPleaseWait);
  return SavePng(session, app::kPngFolder);
}

ui::JobOutcome ClipboardToImage(ui::Session& session) {
  const app::MessageCatalogue& texts = session.catalogue;
  std::string text = session.platform.GetClipboardText().value_or(std::string());
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  if (text.empty()) {
    session.platform.ShowMessageBox(texts.MsgError, texts.MsgClipboardEmpty, platform::kMbOk);
    return ui::JobOutcome::Failure(texts.MsgClipboardEmpty);
  }
  // Always a new file: the fixed name, or a private folder's when that is taken.
  sysio::ScratchTextFile scratch = sysio::ScratchTextFile::Create(session.state.ScratchPath);
  sysio::IoStatus status = scratch.status();
  std::string stored;
  // Both jobs encode a file: the clipboard's text is encoded as the scratch
  // file gives it back, read through the handle that wrote it (never by
  // name: in a shared folder the name could lead to another file by then).
  if (status) status = scratch.Write(text);
  if (status) status = scratch.ReadBack(stored);
  // The clipboard text is never left behind in the shared folder, whatever comes next.
  scratch.Delete();
  if (!status) {
    return Refuse(session, {scratch.path().empty() ? session.state.ScratchPath : scratch.path(), status.Text()});
  }
  codec::PixelList pixels;  // the stream, from the read to the drawing
  codec::TextRead read;
  session.platform.RunKeepingPainted([&] { read = codec::ReadStreamBytes(stored, pixels); });
  if (read.error == codec::Error::TooLarge) return RefuseTooLarge(session);
  if (read.error != codec::Error::None) {
    return Refuse(session, {session.state.ScratchPath, CauseOf(session, read.error, read.cause)});
  }
  if (std::optional<ui::JobOutcome> ended = Draw(session, session.state.ScratchPath, std::move(pixels), read)) {
    return *ended;
  }
  Settle(session);
  ui::BlinkStatus(session, texts.MsgPleaseWait);
  return SavePng(session, app::kTextFolder);
}

}  // namespace jobs
