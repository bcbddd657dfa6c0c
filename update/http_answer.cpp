// The HTTP answer parser: bounded lines, bounded header count, checked lengths and chunk sizes.
#include "update/http_answer.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "text/ascii.h"

namespace update {
namespace {

// Parses one HTTP/1.x answer through AnswerReader, whose reads all pass through ReadPiece, so the
// cancel flag, the speed window and both deadlines are looked at on every wait. ReadHead takes
// lines from m_buffer (refilled by FillBuffer), parses the status line, folds each header into
// AnswerHead with TakeHeader, then picks the body framing. Bytes read past the empty line stay in
// m_buffer, and ReadBody's three paths (CopyBytes, ReadChunked, ReadUntilClose) hand those to the
// sink before reading more. Once Stopped has recorded TooSlow or Cancelled, every later ReadPiece
// fails and FailureOf reports that error.
constexpr std::string_view kStatusPrefix = "HTTP/1.";
// The code is exactly three digits, so "HTTP/1.1 20" and "HTTP/1.1 2000" are both refused.
constexpr int kStatusDigits = 3;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using text::ContainsIgnoringAsciiCase;
using text::EqualsIgnoringAsciiCase;

// Strips spaces and tabs only, from both ends: "  5 \t" gives "5".
std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A read that brought no data: a silence is Timeout, a close or a broken connection Closed.
HttpError ErrorOf(sysio::ReadStatus status) {
  return status == sysio::ReadStatus::TimedOut ? HttpError::Timeout : HttpError::Closed;
}

// Applies one "Name: value" header line to head.
HttpError TakeHeader(std::string_view line, AnswerHead& head, bool& haveLength, bool& chunked) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HttpError::None;  // not a header: ignored
  std::string_view name = Trim(line.substr(0, colon));
  std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsIgnoringAsciiCase(name, "content-length")) {
    auto length = ParseContentLength(value);
    // A repeated Content-Length is accepted only with the same value: "10" twice is kept, "10"
    // then "12" is BadHeader.
    if (!length || (haveLength && *length != head.contentLength)) return HttpError::BadHeader;
    head.contentLength = *length;
    haveLength = true;
  } else if (EqualsIgnoringAsciiCase(name, "transfer-encoding")) {
    // Any Transfer-Encoding that mentions chunked sets the flag, and once set no later header
    // clears it.
    chunked = chunked || ContainsIgnoringAsciiCase(value, "chunked");
  } else if (EqualsIgnoringAsciiCase(name, "location") && head.location.empty()) {
    head.location = std::string(value);
  }
  return HttpError::None;
}

}  // namespace

std::optional<int> ParseStatusLine(std::string_view line) {
  // Example: "HTTP/1.1 404 Not Found" has its first blank at index 8, so rest is "404 Not Found",
  // the digits give 404 and rest[3] is a blank.
  if (line.substr(0, kStatusPrefix.size()) != kStatusPrefix) return std::nullopt;
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(blank + 1);
  if (rest.size() < kStatusDigits) return std::nullopt;
  int code = 0;
  for (int i = 0; i < kStatusDigits; ++i) {
    if (!IsDigit(rest[i])) return std::nullopt;
    code = code * 10 + (rest[i] - '0');
  }
  if (rest.size() > kStatusDigits && rest[kStatusDigits] != ' ') return std::nullopt;
  return code;
}

std::optional<std::uint64_t> ParseContentLength(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (char c : value) {
    if (!IsDigit(c)) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so a long run of digits stops as soon as it passes kMaxBodyBytes
    // instead of accumulating further.
    if (length > kMaxBodyBytes) return std::nullopt;
  }
  return length;
}

std::optional<std::uint64_t> ParseChunkSize(std::string_view line) {
  // With no ";" find returns npos and substr(0, npos) takes the whole line; "1a ; name=v" leaves
  // digits "1a", which is 26.
  std::size_t end = line.find(';');
  std::string_view digits = Trim(line.substr(0, end));
  if (digits.empty()) return std::nullopt;
  std::uint64_t size = 0;
  for (char c : digits) {
    int value = text::HexDigitValue(c);
    if (value < 0) return std::nullopt;
    size = size * 16 + static_cast<std::uint64_t>(value);
    if (size > kMaxBodyBytes) return std::nullopt;
  }
  return size;
}

AnswerReader::AnswerReader(sysio::TimedReader& source, const Limits& limits, std::size_t pieceBytes,
                           Deadline deadline, const std::atomic<bool>* cancel)
    : m_source(source),
      m_limits(limits),
      m_pieceBytes(pieceBytes),
      m_deadline(deadline),
      m_cancel(cancel),
      m_windowStart(std::chrono::steady_clock::now()) {}

bool AnswerReader::Stopped() {
  // A stop once recorded is permanent: later calls return true without looking at the flag or the
  // clock.
  if (m_stopped != HttpError::None) return true;
  if (m_cancel != nullptr && m_cancel->load()) {
    m_stopped = HttpError::Cancelled;
    return true;
  }
  // Without a minimum speed only the cancel flag can stop the reader.
  if (m_limits.minBytesPerSecond == 0) return false;
  const auto now = std::chrono::steady_clock::now();
  // A window is judged only once it is full; before speedWindowMs have passed since its start, any
  // amount is accepted.
  if (now - m_windowStart < std::chrono::milliseconds(m_limits.speedWindowMs)) return false;
  // Example: 2000 bytes a second over a 5000 ms window needs 10000 bytes; 9000 received in it
  // stops the reader with TooSlow.
  const std::uint64_t needed = m_limits.minBytesPerSecond * static_cast<std::uint64_t>(m_limits.speedWindowMs) / 1000;
  if (m_windowBytes < needed) {
    m_stopped = HttpError::TooSlow;
    return true;
  }
  // A window that met the rate starts a fresh one from now.
  m_windowStart = now;
  m_windowBytes = 0;
  return false;
}

HttpError AnswerReader::FailureOf(sysio::ReadStatus status) const {
  return m_stopped != HttpError::None ? m_stopped : ErrorOf(status);
}

// Every read of the answer goes through here, so that none outlasts the
// deadline, the speed window or a cancel by more than kCancelCheckMs.
sysio::TimedRead AnswerReader::ReadPiece(char* buffer, std::size_t capacity, int waitMs) {
  // pieceEnd bounds this whole call; each source read is bounded through Cap by kCancelCheckMs,
  // pieceEnd and m_deadline, and a source timeout only loops back to check again.
  const Deadline pieceEnd = Deadline::In(waitMs);
  for (;;) {
    if (Stopped()) return {sysio::ReadStatus::Failed, 0};
    // Both an expired overall deadline and an expired wait for this call give TimedOut, which
    // FailureOf turns into Timeout.
    if (m_deadline.Passed() || pieceEnd.Passed()) return {sysio::ReadStatus::TimedOut, 0};
    const sysio::TimedRead result =
        m_source.Read(buffer, capacity, m_deadline.Cap(pieceEnd.Cap(kCancelCheckMs)));
    // Only delivered bytes count toward the speed window.
    if (result.status == sysio::ReadStatus::Data) m_windowBytes += result.size;
    if (result.status != sysio::ReadStatus::TimedOut) return result;
  }
}

int AnswerReader::HeadMillisecondsLeft() const {
  // Clamped at zero once the head deadline has passed.
  return static_cast<int>(std::max<std::int64_t>(0, m_headDeadlineMs - NowMs()));
}

HttpError AnswerReader::FillBuffer(int timeoutMs) {
  std::vector<char> piece(m_pieceBytes);
  sysio::TimedRead result = ReadPiece(piece.data(), piece.size(), timeoutMs);
  if (result.status != sysio::ReadStatus::Data) return FailureOf(result.status);
  m_buffer.append(piece.data(), result.size);
  return HttpError::None;
}

HttpError AnswerReader::ReadLine(std::string& line, std::size_t maxBytes, Wait wait) {
  // searched is how much of m_buffer was already scanned, so after each refill the newline is
  // looked for only in the new bytes.
  std::size_t searched = 0;
  for (;;) {
    std::size_t end = m_buffer.find('\n', searched);
    if (end != std::string::npos) {
      // end is the line's length including any "\r", so a line of exactly maxBytes characters
      // passes and one more fails.
      if (end > maxBytes) return HttpError::BadHeader;
      line.assign(m_buffer, 0, end);
      // Both "\r\n" and a bare "\n" end a line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      m_buffer.erase(0, end + 1);
      return HttpError::None;
    }
    // A buffer already over maxBytes without a newline can hold no valid line, so an endless line
    // cannot grow m_buffer without bound.
    if (m_buffer.size() > maxBytes) return HttpError::BadHeader;
    searched = m_buffer.size();
    HttpError error =
        FillBuffer(wait == Wait::HeadDeadline ? HeadMillisecondsLeft() : m_limits.pieceMs);
    if (error != HttpError::None) return error;
  }
}

HttpError AnswerReader::ReadHead(AnswerHead& head) {
  // Set before the first line, so the status line and all headers share one answerMs budget.
  m_headDeadlineMs = NowMs() + m_limits.answerMs;
  std::string line;
  HttpError error = ReadLine(line, kMaxHeaderLineBytes, Wait::HeadDeadline);
  if (error != HttpError::None) return error;
  auto status = ParseStatusLine(line);
  if (!status) return HttpError::BadStatus;
  // head is reset only after the status line parsed, so on an earlier error the caller's head is
  // unchanged.
  head = AnswerHead{};
  head.status = *status;
  bool haveLength = false;
  bool chunked = false;
  for (std::size_t count = 0;; ++count) {
    error = ReadLine(line, kMaxHeaderLineBytes, Wait::HeadDeadline);
    if (error != HttpError::None) return error;
    if (line.empty()) break;
    // count headers were taken before this line, so kMaxHeaderLines headers pass and the next
    // fails; the empty line is tested first and never counts.
    if (count == kMaxHeaderLines) return HttpError::BadHeader;
    error = TakeHeader(line, head, haveLength, chunked);
    if (error != HttpError::None) return error;
  }
  // chunked wins over Content-Length; with neither, the body lasts until the server closes.
  head.framing = chunked      ? BodyFraming::Chunked
                 : haveLength ? BodyFraming::Length
                              : BodyFraming::UntilClose;
  return HttpError::None;
}

HttpError AnswerReader::CopyBytes(std::uint64_t count, const BodySink& sink) {
  std::vector<char> piece(m_pieceBytes);
  while (count > 0) {
    if (!m_buffer.empty()) {
      // Buffered bytes are handed on first, at most count of them, so whatever follows the body
      // stays in m_buffer.
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_buffer.size()));
      HttpError error = sink(m_buffer.data(), take);
      if (error != HttpError::None) return error;
      m_buffer.erase(0, take);
      count -= take;
      continue;
    }
    // Never asks for more than count, so no bytes of the next chunk line are read into piece and
    // lost.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece.size()));
    sysio::TimedRead result = ReadPiece(piece.data(), want, m_limits.pieceMs);
    if (result.status != sysio::ReadStatus::Data) return FailureOf(result.status);
    HttpError error = sink(piece.data(), result.size);
    if (error != HttpError::None) return error;
    count -= result.size;
  }
  return HttpError::None;
}

HttpError AnswerReader::ReadChunked(std::uint64_t maxBytes, const BodySink& sink) {
  std::uint64_t total = 0;
  std::string line;
  for (;;) {
    HttpError error = ReadLine(line, kMaxChunkLineBytes, Wait::PerPiece);
    if (error != HttpError::None) return error;
    auto size = ParseChunkSize(line);
    if (!size) return HttpError::BadHeader;
    if (*size == 0) return HttpError::None;  // the last chunk; trailers are not needed
    // total never exceeds maxBytes, so maxBytes - total cannot wrap; with maxBytes 100 and total
    // 90, a chunk of 11 is TooLarge.
    if (*size > maxBytes - total) return HttpError::TooLarge;
    total += *size;
    error = CopyBytes(*size, sink);
    if (error != HttpError::None) return error;
    // The CRLF after each chunk's data must read as an empty line.
    error = ReadLine(line, kMaxChunkLineBytes, Wait::PerPiece);
    if (error != HttpError::None) return error;
    if (!line.empty()) return HttpError::BadHeader;
  }
}

HttpError AnswerReader::ReadUntilClose(std::uint64_t maxBytes, const BodySink& sink) {
  // Bytes already buffered count toward maxBytes before any further read.
  std::uint64_t total = m_buffer.size();
  if (total > maxBytes) return HttpError::TooLarge;
  HttpError error = m_buffer.empty() ? HttpError::None : sink(m_buffer.data(), m_buffer.size());
  m_buffer.clear();
  std::vector<char> piece(m_pieceBytes);
  while (error == HttpError::None) {
    sysio::TimedRead result = ReadPiece(piece.data(), piece.size(), m_limits.closeDelimitedPieceMs);
    // Only the server's own close ends the body; a silence or a broken
    // connection may have cut it anywhere.
    if (result.status == sysio::ReadStatus::Closed) break;
    if (result.status != sysio::ReadStatus::Data) return FailureOf(result.status);
    total += result.size;
    if (total > maxBytes) return HttpError::TooLarge;
    error = sink(piece.data(), result.size);
  }
  return error;
}

HttpError AnswerReader::ReadBody(const AnswerHead& head, std::uint64_t maxBytes,
                                 const BodySink& sink) {
  switch (head.framing) {
    case BodyFraming::Length:
      // An announced length over maxBytes is refused before any byte is copied.
      if (head.contentLength > maxBytes) return HttpError::TooLarge;
      return CopyBytes(head.contentLength, sink);
    case BodyFraming::Chunked:
      return ReadChunked(maxBytes, sink);
    case BodyFraming::UntilClose:
      return ReadUntilClose(maxBytes, sink);
  }
  // Reached only for a framing value outside the enum.
  return HttpError::BadHeader;
}

}  // namespace update
