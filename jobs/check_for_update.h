// The update button's job: ask the maker's server for its version and offer to download it.
#pragma once

#include <atomic>
#include <string>

#include "app/message_catalogue.h"
#include "ui/job_outcome.h"
#include "ui/session.h"
#include "update/http_client.h"
#include "update/http_error.h"
#include "update/http_limits.h"
#include "update/signature.h"

namespace jobs {

// This platform's update archive as it is kept in StartDirectory, and what
// it must be before it replaces the one there: the Windows release zip, or
// the Linux Debian package. UpdateArchiveUrl (app state) names the same
// platform's archive on the server.
#ifdef _WIN32
inline constexpr const char* kUpdateArchiveName = "letterloom_update.zip";
inline constexpr update::BodyCheck kUpdateArchiveCheck = update::BodyCheck::ZipArchive;
#else
inline constexpr const char* kUpdateArchiveName = "letterloom_update.deb";
inline constexpr update::BodyCheck kUpdateArchiveCheck = update::BodyCheck::DebianPackage;
#endif

// What the version query gave.
struct VersionAnswer {
  update::HttpError error = update::HttpError::None;  // of the exchange
  std::string version;  // the text between the markers; empty when there is none
};

// The version named by the version file at url. `version` is empty when no
// version could be read: `error` says why (no answer, a status other than
// 200, an over-long file, too slow, cancelled), or is None for an empty or
// marker-less file.
VersionAnswer FetchRemoteVersion(const std::string& url, const update::Limits& limits = {},
                                 const std::atomic<bool>* cancel = nullptr);

// The line under MsgUpdateMissing that says why the download into `path`
// failed: MsgNoServer when no server answered (nor began a body),
// MsgServerRefused with the status that refused it, MsgServerTooSlow for a
// transfer under the minimum speed, "path: cause" when a file step failed
// (too little free space among them), MsgArchiveTooLarge with
// limits.maxArchiveBytes in MiB for a body over it, MsgNotWholeArchive when
// the body was cut short or is no whole archive, MsgArchiveDamaged when an
// entry's data is not what its checksum says, MsgArchiveUnsafe for an entry
// too large or named outside its folder, MsgNotSignedByMaker when no
// signature of the carried key came with it, MsgCanceled for a cancelled
// one. Empty for a download that succeeded.
std::string DownloadFailureCause(const app::MessageCatalogue& texts, const update::DownloadResult& result,
                                 const std::string& path, const update::Limits& limits = {});

// The job: shows the progress window, and MsgEscToCancel on the status line
// (an earlier outcome says nothing of this check), while it asks
// session.state's UpdateInfoUrl for the version, with the windows kept
// painted and Escape cancelling (RunCancellable). Blinks MsgUpToDate when
// the version equals VersionString (Done), MsgNoNetwork when no server
// answered, MsgServerTooSlow when it answered too slowly, MsgNoVersionFile
// when one answered without a version (all three Failed with that text).
// Otherwise asks, under an empty status line, whether to download
// UpdateArchiveUrl into StartDirectory as kUpdateArchiveName (No:
// Cancelled), downloads it the same way with MsgDownloading and
// MsgEscToCancel on the status line, and reports in a message box:
// MsgUpdateSaved + StartDirectory (Done), or MsgUpdateMissing and the
// cause line (Failed with the cause line). The archive replaces the file
// there only when it arrived whole within the limits, passes
// kUpdateArchiveCheck, and the signature beside it on the server
// (UpdateArchiveUrl + ".sig", fetched the same way) verifies over its exact
// bytes with the key the program carries (resources/update_key.h, the
// maker's). Escape during either wait ends it at once with
// MsgCanceled blinked, no box, and the old archive kept (Cancelled).
// When the network layer cannot be started, it blinks MsgNoNetwork and
// fails before anything else is shown.
ui::JobOutcome CheckForUpdate(ui::Session& session);

// The same with other time limits (tests make them short), and with the
// signatures of another key than the carried one (tests make their own).
ui::JobOutcome CheckForUpdate(ui::Session& session, const update::Limits& limits);
ui::JobOutcome CheckForUpdate(ui::Session& session, const update::Limits& limits, const update::PublicKey& key);

}  // namespace jobs
