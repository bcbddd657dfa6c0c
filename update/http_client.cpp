// The HTTP client: address splitting, the request, redirects, and the two ways of keeping a body.
#include "update/http_client.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "sysio/free_space.h"
#include "sysio/replacement_file.h"
#include "sysio/socket_stream.h"
#include "text/ascii.h"
#include "update/deb_archive.h"
#include "update/http_answer.h"
#include "update/zip_archive.h"

namespace update {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr int kMaxPort = 65535;
constexpr const char* kNoCacheHeaders = "Cache-Control: no-cache\r\nPragma: no-cache\r\n";

// Only these five codes are followed; any other status but 200, 304 included, ends the exchange as
// NotOk.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Refuses spaces, control bytes and DEL, so an address or Location copied into the request line
// and Host header cannot bring a blank or CR LF into them.
bool HasUnsafeByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

std::optional<int> ParsePort(std::string_view digits) {
  // No digits after the colon, or no colon at all, means the default port.
  if (digits.empty()) return kDefaultPort;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
    // Checked per digit, so "65536" fails at its last digit and a long run cannot overflow int;
    // "080" gives 80, and "0" is refused below.
    if (port > kMaxPort) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return port;
}

HttpError ErrorOf(sysio::SocketError error) {
  switch (error) {
    case sysio::SocketError::None: return HttpError::None;
    case sysio::SocketError::Resolve: return HttpError::Resolve;
    case sysio::SocketError::Connect: return HttpError::Connect;
    case sysio::SocketError::Send: return HttpError::Send;
  }
  // Fallback for a value outside the enum.
  return HttpError::Send;
}

// Called with the reader once a 200 answer's head is read; reads the body.
using OkHandler = std::function<HttpError(AnswerReader&, const AnswerHead&)>;

// One GET of url with the redirects it leads to, all before `deadline`; the
// body of the final 200 answer goes to onOk. `status` is that of the last
// answer whose head was read whole, 0 when none was.
HttpError Exchange(const std::string& url, const std::string& extraHeaders, std::size_t pieceBytes,
                   const Limits& limits, Deadline deadline, const std::atomic<bool>* cancel, int& status,
                   const OkHandler& onOk) {
  status = 0;
  std::optional<Url> target = SplitUrl(url);
  if (!target) return HttpError::BadUrl;
  // Checked between steps, as Connect and SendAll are not given the flag; the reader watches it on
  // its own once created.
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  for (int redirects = 0;; ++redirects) {
    // Reset for each hop: a hop that fails before its head is read leaves 0, even after an earlier
    // redirect set a status.
    status = 0;
    if (cancelled()) return HttpError::Cancelled;
    if (deadline.Passed()) return HttpError::Timeout;
    sysio::SocketStream stream;
    sysio::SocketError sent = stream.Connect(target->host, target->port, deadline.Cap(limits.connectMs));
    // Sending is skipped after a failed connect or a cancel; both are judged just below, cancel
    // first.
    if (sent == sysio::SocketError::None && !cancelled()) {
      sent = stream.SendAll(BuildRequest(*target, extraHeaders), deadline.Cap(limits.sendMs),
                            limits.sendRetryMs);
    }
    if (cancelled()) return HttpError::Cancelled;
    // Any failure once the overall deadline has passed counts as Timeout, whichever step it hit.
    if (sent != sysio::SocketError::None) return deadline.Passed() ? HttpError::Timeout : ErrorOf(sent);
    AnswerReader reader(stream, limits, pieceBytes, deadline, cancel);
    AnswerHead head;
    HttpError error = reader.ReadHead(head);
    if (error != HttpError::None) return error;
    status = head.status;
    // Only a 200 answer's body is read; the handler gets the reader still holding any body bytes
    // that arrived with the head.
    if (head.status == 200) return onOk(reader, head);
    if (!IsRedirect(head.status) || head.location.empty()) return HttpError::NotOk;
    target = ResolveLocation(*target, head.location);
    // redirects counts hops already followed, so kMaxRedirects redirects are followed and one more
    // is BadRedirect, as is any Location that cannot be resolved.
    if (!target || redirects == kMaxRedirects) return HttpError::BadRedirect;
  }
}

// The written bytes of a download, read back for the archive check; a
// failed read is kept in `failure`.
ReadAtFn ReadBack(const sysio::ReplacementFile& file, sysio::IoStatus& failure) {
  // Captures file and failure by reference, so the function must not outlive them; got may be less
  // than size.
  return [&file, &failure](std::uint64_t offset, char* buffer, std::size_t size) -> std::optional<std::size_t> {
    std::size_t got = 0;
    const sysio::IoStatus read = file.ReadAt(offset, buffer, size, got);
    if (!read) {
      failure = read;
      return std::nullopt;
    }
    return got;
  };
}

// What `check` finds of the written body. A body that could not be read
// back is ReadFailed, with the read's cause in `failure`.
ArchiveVerdict CheckBody(BodyCheck check, const sysio::ReplacementFile& file, const ArchiveLimits& limits,
                         sysio::IoStatus& failure) {
  switch (check) {
    case BodyCheck::None: return ArchiveVerdict::Sound;
    case BodyCheck::ZipArchive: return CheckZipArchive(file.Size(), ReadBack(file, failure), limits);
    case BodyCheck::DebianPackage: return CheckDebianPackage(file.Size(), ReadBack(file, failure), limits);
  }
  // Fallback for a check value outside the enum.
  return ArchiveVerdict::NotWhole;
}

// The folder that holds `path`: where its temporary file goes.
std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  // The separator is kept: "/tmp/pkg.deb" gives "/tmp/", and a bare "pkg.deb" gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// How many bytes a body may bring into `path`'s folder and still leave the
// reserve free; unbounded when the free space cannot be learnt (the writes
// then say whether the disk is full).
std::uint64_t RoomFor(const std::string& path, const Limits& limits) {
  std::uint64_t free = 0;
  if (!sysio::FreeSpace(FolderOf(path), free)) return UINT64_MAX;
  // Example: 300 MB free with a 100 MB reserve gives 200 MB; free space at or under the reserve
  // gives 0, so a body of any length above zero fails as disk full.
  return free > limits.freeSpaceReserveBytes ? free - limits.freeSpaceReserveBytes : 0;
}

}  // namespace

std::optional<Url> SplitUrl(const std::string& url) {
  // The scheme is matched without regard to case; a single blank or control byte anywhere refuses
  // the whole address.
  if (!text::StartsWithIgnoringAsciiCase(url, kScheme) || HasUnsafeByte(url)) return std::nullopt;
  std::string_view rest = std::string_view(url).substr(kScheme.size());
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  // Everything up to the last "@" of the authority is dropped and never sent.
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t colon = authority.find(':');
  Url parts;
  parts.host = std::string(authority.substr(0, colon));
  if (parts.host.empty()) return std::nullopt;
  auto port = ParsePort(colon == std::string_view::npos ? "" : authority.substr(colon + 1));
  if (!port) return std::nullopt;
  parts.port = *port;
  if (slash != std::string_view::npos) parts.path = std::string(rest.substr(slash + 1));
  return parts;
}

std::optional<Url> ResolveLocation(const Url& base, const std::string& location) {
  if (location.empty() || HasUnsafeByte(location)) return std::nullopt;
  // A scheme-relative "//host/p" takes "http:"; any other address containing "://" goes to
  // SplitUrl, which accepts only http.
  if (location.rfind("//", 0) == 0) return SplitUrl("http:" + location);
  if (location.find("://") != std::string::npos) return SplitUrl(location);
  Url next = base;
  // A path from the root replaces the whole base path, query included.
  if (location.front() == '/') {
    next.path = location.substr(1);
    return next;
  }
  // A relative location replaces the last segment after the query is cut: base "dir/file?q=1" with
  // "other" gives "dir/other", and a base without a slash gives just "other".
  std::string basePath = base.path.substr(0, base.path.find('?'));
  std::size_t lastSlash = basePath.rfind('/');
  next.path = (lastSlash == std::string::npos ? "" : basePath.substr(0, lastSlash + 1)) + location;
  return next;
}

std::string BuildRequest(const Url& url, const std::string& extraHeaders) {
  // The port appears in Host only when it is not the default; extraHeaders must end each of its
  // lines with CR LF, as kNoCacheHeaders does, and Connection: close lets a body without length
  // end with the server's close.
  std::string portPart = url.port == kDefaultPort ? "" : ":" + std::to_string(url.port);
  return "GET /" + url.path + " HTTP/1.1\r\nAccept: */*\r\nHost: " + url.host + portPart +
         "\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

DownloadResult DownloadToFile(const std::string& url, const std::string& path, const Limits& limits,
                              BodyCheck check, const std::atomic<bool>* cancel, const BodyVerifier& verify) {
  DownloadResult result;
  // One deadline for the whole download: every hop, the body and the verifier, which is handed it.
  const Deadline deadline = Deadline::In(limits.downloadTotalMs);
  // Each file step that fails keeps its cause for the caller.
  const auto fileFailure = [&result](sysio::IoStatus cause) {
    result.fileStatus = cause;
    return HttpError::File;
  };
  result.error = Exchange(
      url, "", kDownloadPieceBytes, limits, deadline, cancel, result.status,
      [&](AnswerReader& reader, const AnswerHead& head) {
        // Refused before anything is written when the length says so.
        const std::uint64_t room = RoomFor(path, limits);
        const bool announced = head.framing == BodyFraming::Length;
        // An announced length over the archive limit is TooLarge; one that only exceeds the free
        // room is a disk-full File error.
        if (announced && head.contentLength > limits.maxArchiveBytes) return HttpError::TooLarge;
        if (announced && head.contentLength > room) return fileFailure(sysio::IoStatus::Failure(ENOSPC));
        // The reader and the sink both stop at the smaller of the archive limit and the free room.
        const std::uint64_t bound = std::min(limits.maxArchiveBytes, room);
        sysio::ReplacementFile file(path);
        if (!file.IsOpen()) return fileFailure(file.status());
        std::uint64_t written = 0;
        HttpError error = reader.ReadBody(head, bound, [&](const char* data, std::size_t size) {
          // The reader keeps to the bound already; the file never grows past it whatever the framing.
          if (size > bound - written) return HttpError::TooLarge;
          written += size;
          const sysio::IoStatus wrote = file.Write(std::string_view(data, size));
          return wrote ? HttpError::None : fileFailure(wrote);
        });
        // Hitting the bound when room was the smaller limit means the disk would fill, so it is
        // reported as ENOSPC: with a 200 MB limit and 50 MB of room, a chunked 60 MB body ends
        // here.
        if (error == HttpError::TooLarge && room < limits.maxArchiveBytes) {
          return fileFailure(sysio::IoStatus::Failure(ENOSPC));
        }
        if (error != HttpError::None) return error;
        sysio::IoStatus readBack;
        // The check reads the body back from the file, and a failed read outranks its verdict.
        result.archive = CheckBody(check, file, limits.archive, readBack);
        if (!readBack) return fileFailure(readBack);
        if (result.archive != ArchiveVerdict::Sound) return HttpError::NotAnArchive;
        // The verifier runs only on a sound archive, with the same read-back and the remaining
        // deadline.
        if (verify) {
          const HttpError verified = verify(file.Size(), ReadBack(file, readBack), deadline);
          if (!readBack) return fileFailure(readBack);
          if (verified != HttpError::None) return verified;
        }
        // Commit is reached only after the body, the check and the verifier all succeeded; every
        // earlier return leaves the file uncommitted.
        const sysio::IoStatus committed = file.Commit();
        return committed ? HttpError::None : fileFailure(committed);
      });
  return result;
}

FetchResult FetchUrlText(const std::string& url, const Limits& limits, const std::atomic<bool>* cancel) {
  FetchResult result;
  int status = 0;
  // The no-cache headers ask for a fresh copy; the body is kept in memory up to kMaxFetchBytes,
  // under its own fetchTotalMs deadline.
  result.error = Exchange(url, kNoCacheHeaders, kFetchPieceBytes, limits, Deadline::In(limits.fetchTotalMs), cancel,
                          status, [&result](AnswerReader& reader, const AnswerHead& head) {
                            return reader.ReadBody(head, kMaxFetchBytes,
                                                   [&result](const char* data, std::size_t size) {
                                                     result.body.append(data, size);
                                                     return HttpError::None;
                                                   });
                          });
  // A failed fetch never returns a partial body.
  if (result.error != HttpError::None) result.body.clear();
  return result;
}

FetchResult FetchBesideDownload(const std::string& url, std::uint64_t maxBytes, const Limits& limits,
                                Deadline deadline, const std::atomic<bool>* cancel) {
  FetchResult result;
  int status = 0;
  // Unlike FetchUrlText it sends no cache headers and takes the caller's deadline and size limit,
  // so it can share a download's time budget.
  result.error = Exchange(url, "", kDownloadPieceBytes, limits, deadline, cancel, status,
                          [&result, maxBytes](AnswerReader& reader, const AnswerHead& head) {
                            return reader.ReadBody(head, maxBytes, [&result](const char* data, std::size_t size) {
                              result.body.append(data, size);
                              return HttpError::None;
                            });
                          });
  if (result.error != HttpError::None) result.body.clear();
  return result;
}

const char* HttpErrorName(HttpError error) {
  switch (error) {
    case HttpError::None: return "None";
    case HttpError::BadUrl: return "BadUrl";
    case HttpError::Resolve: return "Resolve";
    case HttpError::Connect: return "Connect";
    case HttpError::Send: return "Send";
    case HttpError::Timeout: return "Timeout";
    case HttpError::Closed: return "Closed";
    case HttpError::BadStatus: return "BadStatus";
    case HttpError::BadHeader: return "BadHeader";
    case HttpError::NotOk: return "NotOk";
    case HttpError::BadRedirect: return "BadRedirect";
    case HttpError::TooLarge: return "TooLarge";
    case HttpError::File: return "File";
    case HttpError::NotAnArchive: return "NotAnArchive";
    case HttpError::TooSlow: return "TooSlow";
    case HttpError::Cancelled: return "Cancelled";
    case HttpError::NotSigned: return "NotSigned";
  }
  // For a value outside the enum.
  return "?";
}

}  // namespace update
