// The file requesters and the error boxes that the conversion jobs and the result window share.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/settings_file.h"
#include "codec/codec_error.h"
#include "platform/platform.h"
#include "sysio/io_status.h"
#include "ui/session.h"

namespace ui {

// Reads the last folder of `folderKind` into CurrentFolder and shows the
// requester there with its first pattern selected. Returns the chosen path,
// or the empty text when the user cancelled.
std::string AskForFile(Session& session, platform::RequesterKind kind, app::FolderKind folderKind,
                       const std::string& title, const std::string& pattern);

// StoreLastFolder, after a file step that succeeded; when the settings file
// would grow over its bound the folder is not kept, and a MsgError box says
// so once per run.
void RememberFolder(Session& session, const std::string& path, app::FolderKind kind);

// The box that reports a failed step that has no file: MsgError as its
// title and text.
void ShowErrorBox(Session& session);

// What a failed file step leaves to report: the file, and its cause as the
// user reads it (the system's wording of an IoStatus, or a catalogue text).
struct FileFailure {
  std::string path;
  std::string cause;
};

// Runs a file step: nothing when it succeeded, otherwise the failure with
// the cause the step reported.
std::optional<FileFailure> RunFileStep(const std::string& path, const std::function<sysio::IoStatus()>& step);

// The failure of a picture that cannot be loaded, in the catalogue's words
// (the system's for a file that cannot be opened or read).
FileFailure PictureFailure(const Session& session, const std::string& path, codec::Error error,
                           const sysio::IoStatus& cause);

// The error box of a failed file step: MsgError as its title; as its text
// MsgError, then a line with the path and the cause.
void ShowErrorBox(Session& session, const FileFailure& failure);

// That second line: "path: cause", or the path alone without a cause.
std::string DescribeFailure(const FileFailure& failure);

}  // namespace ui
