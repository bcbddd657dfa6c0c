// The update button's job, step by step on the user-interface thread.
#include "jobs/check_for_update.h"

#include "platform/platform.h"
#include "resources/update_key.h"
#include "sysio/socket_stream.h"
#include "ui/status_line.h"
#include "update/signed_download.h"
#include "update/version_text.h"

#include <algorithm>
#include <iterator>

namespace jobs {
namespace {

constexpr const char* kVersionPrefix = "Version ";
constexpr int kStatusOk = 200;

// True when the exchange ended before any server answered it: the address,
// the name, the connection, the request, or no answer in time.
bool NoServerAnswered(update::HttpError error) {
  switch (error) {
    case update::HttpError::BadUrl:
    case update::HttpError::Resolve:
    case update::HttpError::Connect:
    case update::HttpError::Send:
    case update::HttpError::Timeout:
    case update::HttpError::Closed:
      return true;
    default:
      return false;
  }
}

std::string Refused(const app::MessageCatalogue& texts, int status) {
  if (status == 0) return texts.MsgServerRefused;
  return texts.MsgServerRefused + " (HTTP " + std::to_string(status) + ")";
}

// The user pressed Escape: nothing was kept, nothing more is asked.
ui::JobOutcome Cancelled(ui::Session& session) {
  ui::CloseProgressWindow(session);
  ui::SetStatusText(session, "");
  ui::BlinkStatus(session, session.catalogue.MsgCanceled);
  return ui::JobOutcome::Cancel();
}

ui::JobOutcome DownloadArchive(ui::Session& session, const update::Limits& limits, const update::PublicKey& key) {
  const app::MessageCatalogue& texts = session.catalogue;
  ui::SetStatusText(session, texts.MsgDownloading + " " + texts.MsgEscToCancel);
  const std::string destination = session.state.StartDirectory + kUpdateArchiveName;
  update::DownloadResult result;
  std::atomic<bool> cancel{false};
  session.platform.RunCancellable(
      [&] {
        result = update::DownloadSignedToFile(session.state.UpdateArchiveUrl, destination, key, limits,
                                              kUpdateArchiveCheck, &cancel);
      },
      cancel);
  if (result.error == update::HttpError::Cancelled) return Cancelled(session);
  ui::CloseProgressWindow(session);
  if (result.ok()) {
    session.platform.ShowMessageBox(texts.MsgUpdateCaption, texts.MsgUpdateSaved + session.state.StartDirectory,
                                    platform::kMbOk);
    ui::SetStatusText(session, "");
    return ui::JobOutcome::Completed();
  }
  const std::string cause = DownloadFailureCause(texts, result, destination, limits);
  ui::SetStatusText(session, "");
  session.platform.ShowMessageBox(texts.MsgError, texts.MsgUpdateMissing + "\n" + cause, platform::kMbOk);
  return ui::JobOutcome::Failure(cause);
}

}  // namespace

VersionAnswer FetchRemoteVersion(const std::string& url, const update::Limits& limits,
                                 const std::atomic<bool>* cancel) {
  update::FetchResult fetched = update::FetchUrlText(url, limits, cancel);
  if (fetched.error != update::HttpError::None) return {fetched.error, {}};
  return {update::HttpError::None,
          update::TextBetween(fetched.body, update::kStartVersionMarker, update::kEndVersionMarker)};
}

std::string DownloadFailureCause(const app::MessageCatalogue& texts, const update::DownloadResult& result,
                                 const std::string& path, const update::Limits& limits) {
  using update::HttpError;
  const bool bodyBegun = result.status == kStatusOk;
  switch (result.error) {
    case HttpError::None: return {};
    case HttpError::BadUrl:
    case HttpError::Resolve:
    case HttpError::Connect:
    case HttpError::Send: return texts.MsgNoServer;
    // Before an answer's head these found no server; after a 200 they cut the body short.
    case HttpError::Timeout:
    case HttpError::Closed: return bodyBegun ? texts.MsgNotWholeArchive : texts.MsgNoServer;
    // A broken chunk is a body cut short; a broken head an answer that refuses.
    case HttpError::BadHeader: return bodyBegun ? texts.MsgNotWholeArchive : Refused(texts, 0);
    case HttpError::BadStatus:
    case HttpError::NotOk:
    case HttpError::BadRedirect: return Refused(texts, result.status);
    case HttpError::File: return path + ": " + result.fileStatus.Text();
    case HttpError::TooSlow: return texts.MsgServerTooSlow;
    case HttpError::TooLarge:
      return app::FillIn(texts.MsgArchiveTooLarge, {std::to_string(limits.maxArchiveBytes / update::kMebibyte)});
    case HttpError::Cancelled: return texts.MsgCanceled;
    case HttpError::NotSigned: return texts.MsgNotSignedByMaker;
    case HttpError::NotAnArchive:
      switch (result.archive) {
        case update::ArchiveVerdict::Damaged: return texts.MsgArchiveDamaged;
        case update::ArchiveVerdict::TooLarge:
        case update::ArchiveVerdict::UnsafeName: return texts.MsgArchiveUnsafe;
        default: return texts.MsgNotWholeArchive;
      }
  }
  return texts.MsgNotWholeArchive;
}

ui::JobOutcome CheckForUpdate(ui::Session& session) { return CheckForUpdate(session, update::Limits{}); }

ui::JobOutcome CheckForUpdate(ui::Session& session, const update::Limits& limits) {
  update::PublicKey carried;
  std::copy(std::begin(resources::kUpdatePublicKey), std::end(resources::kUpdatePublicKey), carried.bytes.begin());
  return CheckForUpdate(session, limits, carried);
}

ui::JobOutcome CheckForUpdate(ui::Session& session, const update::Limits& limits, const update::PublicKey& key) {
  const app::MessageCatalogue& texts = session.catalogue;
  // The socket layer first (Winsock on Windows; nothing on POSIX).
  if (!sysio::StartNetwork()) {
    ui::BlinkStatus(session, texts.MsgNoNetwork);
    return ui::JobOutcome::Failure(texts.MsgNoNetwork);
  }
  // Whatever the status line said (the outcome of an earlier check among
  // others) says nothing of this one: while the progress window asks the
  // user to wait, it tells how to stop waiting.
  ui::SetStatusText(session, texts.MsgEscToCancel);
  ui::OpenProgressWindow(session);
  VersionAnswer answer;
  std::atomic<bool> cancel{false};
  session.platform.RunCancellable(
      [&] { answer = FetchRemoteVersion(session.state.UpdateInfoUrl, limits, &cancel); }, cancel);
  if (answer.error == update::HttpError::Cancelled) return Cancelled(session);
  ui::SetStatusText(session, "");
  const std::string& remoteVersion = answer.version;
  if (remoteVersion.empty() || remoteVersion == session.state.VersionString) {
    ui::CloseProgressWindow(session);
    // Only a version read and equal is "up to date"; without a version the
    // user learns whether a server answered at all.
    if (!remoteVersion.empty()) {
      ui::BlinkStatus(session, texts.MsgUpToDate);
      return ui::JobOutcome::Completed();
    }
    const std::string& failure = NoServerAnswered(answer.error)                 ? texts.MsgNoNetwork
                                 : answer.error == update::HttpError::TooSlow ? texts.MsgServerTooSlow
                                                                              : texts.MsgNoVersionFile;
    ui::BlinkStatus(session, failure);
    return ui::JobOutcome::Failure(failure);
  }
  std::string question = kVersionPrefix + remoteVersion + texts.MsgUpdateOnline + texts.MsgWhatsNew;
  int reply = session.platform.ShowMessageBox(texts.MsgUpdateCaption, question, platform::kMbYesNo);
  if (reply != platform::kAnswerYes) {
    ui::CloseProgressWindow(session);
    return ui::JobOutcome::Cancel();
  }
  return DownloadArchive(session, limits, key);
}

}  // namespace jobs
