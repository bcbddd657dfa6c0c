// Every time limit and size bound of the HTTP client, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update/archive_check.h"

namespace update {

// The program's time limits, in milliseconds.
inline constexpr int kConnectLimitMs = 10000;     // to open the TCP connection
inline constexpr int kSendLimitMs = 10000;        // to send the whole request
inline constexpr int kSendRetryMs = 50;           // pause before a failed send is tried again
inline constexpr int kAnswerLimitMs = 10000;      // for the status line and all header lines
inline constexpr int kPieceLimitMs = 10000;       // for each later piece of a delimited body
inline constexpr int kCloseDelimitedPieceMs = 1000;  // per piece of a body without length or chunks
// The whole version query, redirects included. The version file is a line
// of text: even at the slowest speed allowed below it takes a second; the
// rest covers a slow connect and answer.
inline constexpr int kFetchTotalLimitMs = 30 * 1000;
// The whole archive download. With the archive at most kMaxArchiveBytes,
// any link faster than about 110 KiB/s brings it whole in time; the user
// may cancel sooner.
inline constexpr int kDownloadTotalLimitMs = 10 * 60 * 1000;

// The slowest transfer kept up, as curl's --speed-limit/--speed-time: an
// answer that brings fewer than kMinBytesPerSecond a second on average over
// kSpeedWindowMs is given up (TooSlow). A link that slow cannot bring an
// archive in the time the total limit allows anyway; the window is long
// enough to let a stalled mobile link or a busy server recover.
inline constexpr std::uint64_t kMinBytesPerSecond = 1024;
inline constexpr int kSpeedWindowMs = 15 * 1000;
// The longest a single wait for bytes lasts before the cancel flag and the
// speed are looked at again: a cancel takes effect within this time.
inline constexpr int kCancelCheckMs = 100;

// The largest archive downloaded: refused from its Content-Length before
// anything is written, and as soon as a body without one (or chunks that
// add up) grows past it. The release archives hold a few MiB.
inline constexpr std::uint64_t kMaxArchiveBytes = 64 * kMebibyte;
// What a download leaves free on the destination's file system for the
// system and the other programs: an archive that would take more is
// refused before it is written (the temporary file goes beside the old
// archive, so the old and the new one need room together).
inline constexpr std::uint64_t kFreeSpaceReserveBytes = 16 * kMebibyte;

// The limits of the exchanges. The per-step limits hold for each wait;
// the total limits for a whole query or download, however its server
// trickles. The defaults are the program's; tests pass shorter ones so that
// a silent or slow server ends quickly. A limit of 0 bytes a second turns
// the speed check off.
struct Limits {
  int connectMs = kConnectLimitMs;
  int sendMs = kSendLimitMs;
  int sendRetryMs = kSendRetryMs;
  int answerMs = kAnswerLimitMs;
  int pieceMs = kPieceLimitMs;
  int closeDelimitedPieceMs = kCloseDelimitedPieceMs;
  int fetchTotalMs = kFetchTotalLimitMs;
  int downloadTotalMs = kDownloadTotalLimitMs;
  std::uint64_t minBytesPerSecond = kMinBytesPerSecond;
  int speedWindowMs = kSpeedWindowMs;
  std::uint64_t maxArchiveBytes = kMaxArchiveBytes;
  std::uint64_t freeSpaceReserveBytes = kFreeSpaceReserveBytes;
  ArchiveLimits archive;  // what the archive may unpack to (archive_check.h)
};

inline constexpr int kDefaultPort = 80;
inline constexpr std::size_t kDownloadPieceBytes = 1024;  // archive pieces
inline constexpr std::size_t kFetchPieceBytes = 2048;     // version-file pieces
inline constexpr std::size_t kMaxFetchBytes = 64 * 1024;  // version file; larger is no version
inline constexpr std::size_t kMaxHeaderLineBytes = 8 * 1024;
inline constexpr std::size_t kMaxHeaderLines = 100;
inline constexpr std::size_t kMaxChunkLineBytes = 1024;
// The largest length a header or chunk line may give at all; the bodies
// themselves are bounded lower (kMaxFetchBytes, kMaxArchiveBytes).
inline constexpr std::uint64_t kMaxBodyBytes = std::uint64_t{1} << 32;  // 4 GiB
inline constexpr int kMaxRedirects = 5;

}  // namespace update
