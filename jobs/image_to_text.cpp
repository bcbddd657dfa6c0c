// ImageToText: the requester, the readability test, the decode and the hand-over to the result window.
#include "jobs/image_to_text.h"

#include <optional>
#include <string>
#include <utility>

#include "app/message_catalogue.h"
#include "app/settings_file.h"
#include "codec/image_loader.h"
#include "codec/stream_decoder.h"
#include "sysio/user_file.h"
#include "ui/requesters.h"
#include "ui/result_window.h"
#include "ui/status_line.h"

namespace jobs {
namespace {

// The failure in its box, and the status line saying it went wrong.
ui::JobOutcome Refuse(ui::Session& session, const ui::FileFailure& failure) {
  ui::BlinkStatus(session, session.catalogue.MsgError);
  ui::ShowErrorBox(session, failure);
  return ui::JobOutcome::Failure(ui::DescribeFailure(failure));
}

// What the result window must add to the text it shows.
ui::ResultNotice NoticeFor(const ui::Session& session, const codec::DecodedStream& decoded) {
  const app::MessageCatalogue& texts = session.catalogue;
  ui::ResultNotice notice;
  if (decoded.kind == codec::StreamKind::Foreign) notice.info = texts.MsgNoLetterloomText;
  if (decoded.cutShort) {
    notice.warning = app::FillIn(texts.MsgTextCutShort, {std::to_string(decoded.bytes.size()),
                                                          std::to_string(decoded.expectedBytes)});
  }
  return notice;
}

}  // namespace

ui::JobOutcome ImageToText(ui::Session& session) {
  const std::string path = ui::AskForFile(session, platform::RequesterKind::Open, app::kPngFolder,
                                          session.catalogue.MsgLoadPng, session.catalogue.MsgImagePattern);
  if (path.empty()) return ui::JobOutcome::Cancel();
  return ImageToText(session, path);
}

ui::JobOutcome ImageToText(ui::Session& session, const std::string& path) {
  session.decodedText.clear();
  session.images.FreeImage(codec::WorkImage);  // each decode replaces the WorkImage
  // Only a read is needed, so a write-protected PNG converts as well; a
  // name that opens no file is never created.
  if (const sysio::IoStatus opened = sysio::TryOpenForReading(path); !opened) {
    return Refuse(session, {path, opened.Text()});
  }
  std::optional<codec::Result<codec::Image>> loaded;
  session.platform.RunKeepingPainted([&] { loaded.emplace(codec::LoadImageFile(path)); });
  if (!loaded->ok()) return Refuse(session, ui::PictureFailure(session, path, loaded->error, loaded->cause));

  ui::OpenProgressWindow(session);
  codec::DecodedStream decoded;
  session.platform.RunKeepingPainted([&] {
    // The picture's memory goes as the text takes its own, and is all gone
    // before the window takes the text's.
    decoded = codec::DecodeStream(std::move(loaded->value));
    loaded.reset();
  });
  ui::RememberFolder(session, path, app::kPngFolder);
  const ui::ResultNotice notice = NoticeFor(session, decoded);
  session.decodedText = std::move(decoded.bytes);
  return ui::RunResultWindow(session, notice);
}

}  // namespace jobs
