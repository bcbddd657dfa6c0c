// The file requesters and the error boxes that the conversion jobs and the result window share.
#include "ui/requesters.h"

#include <utility>

#include "app/message_catalogue.h"
#include "app/settings_file.h"

namespace ui {

std::string AskForFile(Session& session, platform::RequesterKind kind, app::FolderKind folderKind,
                       const std::string& title, const std::string& pattern) {
  // ReadLastFolder fills session.state.CurrentFolder, which becomes the requester's start path on
  // the next lines. Without it, the requester would open in whatever folder was read last for any
  // kind.
  app::ReadLastFolder(session.state, folderKind);
  platform::RequesterSpec spec;
  spec.kind = kind;
  spec.title = title;
  spec.startPath = session.state.CurrentFolder;
  spec.pattern = pattern;
  return session.platform.FileRequester(spec);
}

void RememberFolder(Session& session, const std::string& path, app::FolderKind kind) {
  // Any result other than TooLarge returns here without a box.
  if (app::StoreLastFolder(session.state, path, kind) != app::CloseResult::TooLarge) return;
  // std::exchange sets the flag and yields its previous value. The box therefore appears only the
  // first time a folder is too large to store in a session.
  if (std::exchange(session.folderNotStoredTold, true)) return;
  session.platform.ShowMessageBox(session.catalogue.MsgError,
                                  app::FillIn(session.catalogue.MsgFolderNotStored, {session.state.SettingsPath}),
                                  platform::kMbOk);
}

void ShowErrorBox(Session& session) {
  session.platform.ShowMessageBox(session.catalogue.MsgError, session.catalogue.MsgError, platform::kMbOk);
}

// Runs the step exactly once. A failed status becomes the path paired with the status's own text.
std::optional<FileFailure> RunFileStep(const std::string& path, const std::function<sysio::IoStatus()>& step) {
  const sysio::IoStatus status = step();
  if (status.ok()) return std::nullopt;
  return FileFailure{path, status.Text()};
}

FileFailure PictureFailure(const Session& session, const std::string& path, codec::Error error,
                           const sysio::IoStatus& cause) {
  const app::MessageCatalogue& texts = session.catalogue;
  switch (error) {
    case codec::Error::NotAPicture: return {path, texts.MsgNotAPicture};
    case codec::Error::TooLarge: return {path, texts.MsgPictureTooLarge};
    case codec::Error::Damaged: return {path, texts.MsgPictureDamaged};
    case codec::Error::OutOfMemory: return {path, texts.MsgOutOfMemory};
    // For CannotOpen, CannotRead and None there is no catalogue text, so the system's wording in
    // `cause` is used.
    case codec::Error::CannotOpen:
    case codec::Error::CannotRead:
    case codec::Error::None: break;
  }
  return {path, cause.Text()};
}

std::string DescribeFailure(const FileFailure& failure) {
  // An empty cause gives just the path, for example "a.txt". Otherwise the result is "a.txt: "
  // followed by the cause.
  if (failure.cause.empty()) return failure.path;
  return failure.path + ": " + failure.cause;
}

void ShowErrorBox(Session& session, const FileFailure& failure) {
  const std::string& error = session.catalogue.MsgError;
  // MsgError serves as both the title and the first line, with the failure on the line after it.
  session.platform.ShowMessageBox(error, error + "\n" + DescribeFailure(failure), platform::kMbOk);
}

}  // namespace ui
