// A small HTTP/1.1 client over plain TCP: the version query and the update download.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sysio/io_status.h"
#include "update/archive_check.h"
#include "update/deadline.h"
#include "update/http_error.h"
#include "update/http_limits.h"
#include "update/read_at.h"
#include "update/signature.h"

namespace update {

// An http address split into its parts.
struct Url {
  std::string host;
  int port = kDefaultPort;
  std::string path;  // everything after the first "/" behind the host, query included
};

// Splits "http://[user@]host[:port][/path]". The scheme must be http (any
// case); the port is 1 to 65535, 80 when no digits follow ":". Nothing for
// any other form, and for blanks or control characters anywhere, which
// could otherwise reach the request line.
std::optional<Url> SplitUrl(const std::string& url);

// The address a redirect's Location names, seen from base: an absolute
// http address, "//host/..." or a path, absolute or relative to base's.
// Nothing for another scheme or an empty or unusable Location.
std::optional<Url> ResolveLocation(const Url& base, const std::string& location);

// The request for url, exactly "GET /path HTTP/1.1\r\nAccept: */*\r\nHost:
// host[:port]\r\n", then extraHeaders (whole lines), then "Connection:
// close\r\n\r\n". The port is written only when it is not 80.
std::string BuildRequest(const Url& url, const std::string& extraHeaders);

// What a downloaded body must be before it may replace the file.
enum class BodyCheck {
  None,           // any whole body
  ZipArchive,     // a sound zip archive (CheckZipArchive); else NotAnArchive
  DebianPackage,  // a sound Debian binary package (CheckDebianPackage); else NotAnArchive
};

// How a download ended, with what the caller needs to say why.
struct [[nodiscard]] DownloadResult {
  HttpError error = HttpError::None;
  // The status of the last answer whose head was read whole; 0 when no
  // answer got that far. With NotOk it is the status that refused the
  // download; 200 means the body had begun, so a Closed or Timeout then
  // cut the body short rather than found no server.
  int status = 0;
  // With HttpError::File, the cause of the file step that failed (too
  // little free space, ENOSPC; making the temporary file, writing, reading
  // it back for the check, putting it in place); ok otherwise.
  sysio::IoStatus fileStatus;
  // With HttpError::NotAnArchive, what the body check found.
  ArchiveVerdict archive = ArchiveVerdict::Sound;
  // With HttpError::NotSigned, what the signature check found (DownloadSignedToFile).
  SignatureVerdict signature = SignatureVerdict::Valid;

  bool ok() const { return error == HttpError::None; }
};

// A last check of a whole body that passed its BodyCheck, before it may
// replace the file: given its size, its bytes (read back from the
// temporary file) and the download's deadline. None lets it be kept; any
// other error refuses it, and the download ends with that error.
using BodyVerifier = std::function<HttpError(std::uint64_t size, const ReadAtFn& body, Deadline deadline)>;

// Downloads url's body into the file at path. The body goes to a temporary
// file in path's directory (unnamed where the file system allows, so a
// killed process leaves nothing), which replaces path only once the body is
// whole, passes `check` (within limits.archive) and then `verify` (when
// given): a failure leaves path as it was and nothing new behind. A body
// without length or chunks is whole only when the server closed the
// connection after it. Redirects
// (301, 302, 303, 307, 308 with Location) are followed up to kMaxRedirects
// times; everything, redirects included, ends within
// limits.downloadTotalMs (else Timeout), and a transfer slower than the
// limits' minimum speed ends with TooSlow.
// The body may take limits.maxArchiveBytes (else TooLarge) and no more
// than leaves limits.freeSpaceReserveBytes free on path's file system
// (else File with ENOSPC). A Content-Length over either is refused before
// anything is written; a body without one, or chunks that add up, is cut
// off as soon as it grows past them. Once `cancel` (when given) is set,
// the download ends within kCancelCheckMs of a wait with Cancelled (the
// connect and the archive check are not cut short: they are bounded by
// limits.connectMs and limits.archive). Returns error None on success,
// else what failed and why.
DownloadResult DownloadToFile(const std::string& url, const std::string& path, const Limits& limits = {},
                              BodyCheck check = BodyCheck::None, const std::atomic<bool>* cancel = nullptr,
                              const BodyVerifier& verify = {});

struct [[nodiscard]] FetchResult {
  HttpError error = HttpError::None;
  std::string body;  // empty unless error is None
};

// Fetches url's body as text, asking that no cache answer, reading in
// pieces of kFetchPieceBytes, following redirects as DownloadToFile does.
// A status other than 200 is an error (NotOk); a body over kMaxFetchBytes
// is TooLarge; the whole query ends within limits.fetchTotalMs (Timeout),
// sooner with TooSlow or, once `cancel` is set, Cancelled, as a download.
FetchResult FetchUrlText(const std::string& url, const Limits& limits = {},
                         const std::atomic<bool>* cancel = nullptr);

// Fetches url's body of at most maxBytes (else TooLarge) into memory with
// exactly the request, the pieces, the redirects and the limits of
// DownloadToFile's, all before `deadline`: what lies beside an archive
// (its signature) is asked for as the archive was.
FetchResult FetchBesideDownload(const std::string& url, std::uint64_t maxBytes, const Limits& limits,
                                Deadline deadline, const std::atomic<bool>* cancel = nullptr);

}  // namespace update
