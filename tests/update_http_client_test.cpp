// The HTTP client against a scripted loopback server: exact requests, body framings, redirects, hostile answers.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_fixture.h"
#include "tests/update/archive_fixture.h"
#include "tests/update/deb_fixture.h"
#include "tests/update/scripted_server.h"
#include "update/http_client.h"

namespace {

using fake::ReadWholeFile;
using fake::TempDir;
using testing_update::Reply;
using testing_update::ScriptedServer;
using update::ArchiveVerdict;
using update::HttpError;
using Clock = std::chrono::steady_clock;

// Short enough that a silent server ends a test quickly, long enough for a
// loaded machine to answer from the same process.
update::Limits ShortLimits() {
  // Each field is in milliseconds. The trickling cases send a piece every 50 or 90 ms, far inside
  // the 1000 ms piece limit, so only the 1500 ms totals or the speed window can end them. A silent
  // server is ended well before the test would hang.
  update::Limits limits;
  limits.connectMs = 2000;
  limits.sendMs = 2000;
  limits.answerMs = 1000;
  limits.pieceMs = 1000;
  limits.closeDelimitedPieceMs = 300;
  limits.fetchTotalMs = 1500;
  limits.downloadTotalMs = 1500;
  return limits;
}

// Every case's server answers any path with the same reply. This path therefore only shows up in
// the recorded requests and sets what the client asks for.
const char* kArchivePath = "/fr/downloads/letterloom.zip";

// The headers argument must end each header with \r\n; the extra \r\n here ends the head. For
// example, Ok("Content-Length: 2\r\n", "ok") gives "HTTP/1.1 200 OK\r\nContent-Length:
// 2\r\n\r\nok". Ok("", body) gives a head with no length, so the body ends only when the server
// closes.
std::string Ok(const std::string& headers, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body;
}

// The enum values alone would print as bare numbers, so both errors are also printed by name.
void ExpectError(HttpError actual, HttpError expected) {
  EXPECT_EQ(actual, expected) << update::HttpErrorName(actual) << " instead of "
                              << update::HttpErrorName(expected);
}

// Lets the table tests pass a whole DownloadResult where only its error is compared.
void ExpectError(const update::DownloadResult& actual, HttpError expected) { ExpectError(actual.error, expected); }

// The URL carries a user part and a query string. The expected request keeps the query in the
// target and keeps the user part out of every header. The comparison is byte for byte, so any
// change to header order or spelling fails here.
TEST(DownloadToFile, SendsExactlyTheRequestOfTheProtocol) {
  ScriptedServer server({{"*", {Ok("Content-Length: 2\r\n", "ok")}}});
  TempDir dir;
  std::string url = "http://someone@127.0.0.1:" + std::to_string(server.port()) +
                    "/fr/downloads/letterloom.zip?from=2.0";
  ExpectError(update::DownloadToFile(url, dir.Path() + "a.zip", ShortLimits()), HttpError::None);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "GET /fr/downloads/letterloom.zip?from=2.0 HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1:" +
                std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n");
}

TEST(FetchUrlText, AsksThatNoCacheAnswers) {
  ScriptedServer server({{"*", {Ok("Content-Length: 7\r\n", "*-2.1-*")}}});
  update::FetchResult result = update::FetchUrlText(server.Url("/v.txt"), ShortLimits());
  ExpectError(result.error, HttpError::None);
  EXPECT_EQ(result.body, "*-2.1-*");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "GET /v.txt HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n\r\n");
}

// One table row: a reply to give, the error DownloadToFile must return, and the expected file
// content. The content is only looked at when the error is None.
struct AnswerCase {
  const char* name;
  Reply reply;
  HttpError error;
  std::string body;  // the saved file on success
};

// Without this, gtest would print the raw bytes of the case, Reply included, in a failure message;
// this prints only its name.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// Every answer goes through a download: on success the file holds exactly
// the body; on failure nothing at all is left in the directory.
class DownloadAnswer : public testing::TestWithParam<AnswerCase> {};

// Sizes are compared first and contents with EXPECT_TRUE, so a failing 100000-byte case reports
// two numbers rather than dumping both strings. On any error the directory must be empty: no
// partial or temporary file may survive.
TEST_P(DownloadAnswer, SavesOnlyAWholeBody) {
  const AnswerCase& c = GetParam();
  ScriptedServer server({{"*", c.reply}});
  TempDir dir;
  std::string destination = dir.Path() + "letterloom_update.zip";
  ExpectError(update::DownloadToFile(server.Url(kArchivePath), destination, ShortLimits()), c.error);
  if (c.error == HttpError::None) {
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
    std::string saved = ReadWholeFile(destination);
    EXPECT_EQ(saved.size(), c.body.size());
    EXPECT_TRUE(saved == c.body);
  } else {
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// A head with Transfer-Encoding and no Content-Length, for cases that append or stream their own
// chunks.
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// LengthIgnoresExtraBytes sends six bytes under a length of 3 and keeps only "abc". The chunk
// extension ";x=y" is skipped, so sizes 5 and 6 give "hello" and " world". In
// ChunkedWinsOverLength, "Chunked" comes last in the coding list, in mixed case, and the announced
// 99 is ignored. That body also ends after "0\r\n" without the final blank line. UntilClose has no
// length at all and takes everything up to the close.
INSTANTIATE_TEST_SUITE_P(
    Framings, DownloadAnswer,
    testing::Values(
        AnswerCase{"Length", {Ok("Content-Length: 5\r\n", "hello")}, HttpError::None, "hello"},
        AnswerCase{"LengthNameInAnyCase", {Ok("cOnTeNt-LeNgTh:3\r\n", "abc")}, HttpError::None, "abc"},
        AnswerCase{"LengthIgnoresExtraBytes", {Ok("Content-Length: 3\r\n", "abcdef")}, HttpError::None, "abc"},
        AnswerCase{"EmptyBody", {Ok("Content-Length: 0\r\n", "")}, HttpError::None, ""},
        AnswerCase{"Chunked", {kChunkedHead + "5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n"},
                   HttpError::None, "hello world"},
        AnswerCase{"ChunkedWinsOverLength",
                   {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
                    "3\r\nabc\r\n0\r\n"},
                   HttpError::None, "abc"},
        AnswerCase{"UntilClose", {"HTTP/1.0 200 OK\r\nServer: t\r\n\r\nuntil the end"}, HttpError::None,
                   "until the end"},
        AnswerCase{"LargeBodyInManyPieces", {Ok("Content-Length: 100000\r\n", std::string(100000, 'z'))},
                   HttpError::None, std::string(100000, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

// A body that stops short ends in Closed when the server closes and in Timeout when it stays
// silent. ChunkWithoutLineEnd has an "X" where the \r\n after three data bytes must be, and is
// read as a bad head rather than as data.
INSTANTIATE_TEST_SUITE_P(
    CutShort, DownloadAnswer,
    testing::Values(
        AnswerCase{"LengthThenClose", {Ok("Content-Length: 10\r\n", "abc")}, HttpError::Closed, ""},
        AnswerCase{"LengthThenSilence", {Ok("Content-Length: 10\r\n", "abc"), "", true},
                   HttpError::Timeout, ""},
        AnswerCase{"ChunkedWithoutLastChunk", {kChunkedHead + "3\r\nabc\r\n"}, HttpError::Closed, ""},
        AnswerCase{"ChunkedDataCutShort", {kChunkedHead + "a\r\nabc"}, HttpError::Closed, ""},
        AnswerCase{"ChunkWithoutLineEnd", {kChunkedHead + "3\r\nabcX\r\n0\r\n\r\n"},
                   HttpError::BadHeader, ""},
        AnswerCase{"UntilCloseThenSilence", {Ok("", "then silence"), "", true}, HttpError::Timeout, ""},
        AnswerCase{"NoAnswer", {""}, HttpError::Closed, ""},
        AnswerCase{"SilentServer", {"", "", true}, HttpError::Timeout, ""},
        AnswerCase{"HeadThenSilence", {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n", "", true},
                   HttpError::Timeout, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Only an exact three-digit 200 is accepted. A 200 inside the reason phrase, a four-digit code or
// a non-HTTP line are all refused. A redirect is refused when it has no Location or points to
// https. A 304 is refused even when it carries a Location.
INSTANTIATE_TEST_SUITE_P(
    Refused, DownloadAnswer,
    testing::Values(
        AnswerCase{"NotFound", {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nbad"}, HttpError::NotOk, ""},
        AnswerCase{"TwoHundredOnlyInTheReason", {"HTTP/1.1 500 Error 200\r\n\r\nbad"}, HttpError::NotOk, ""},
        AnswerCase{"FourDigitCode", {"HTTP/1.1 2000 OK\r\n\r\nbad"}, HttpError::BadStatus, ""},
        AnswerCase{"NotHttp", {"SSH-2.0-server 200\r\n\r\nbad"}, HttpError::BadStatus, ""},
        AnswerCase{"RedirectWithoutLocation", {"HTTP/1.1 302 Found\r\n\r\nbad"}, HttpError::NotOk, ""},
        AnswerCase{"RedirectToHttps", {"HTTP/1.1 301 Moved\r\nLocation: https://127.0.0.1/x\r\n\r\n"},
                   HttpError::BadRedirect, ""},
        AnswerCase{"NotModified", {"HTTP/1.1 304 Not Modified\r\nLocation: /x\r\n\r\n"}, HttpError::NotOk, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The endless cases expect BadHeader rather than Timeout, so the client must stop at a bound on
// head and chunk-line size before any time limit. HugeLength is above what an unsigned 64-bit
// length holds. ChunkSizeOverflow has 17 hex digits, one more than 64 bits can take. Conflicting
// lengths are refused even though one of them matches the body.
INSTANTIATE_TEST_SUITE_P(
    Hostile, DownloadAnswer,
    testing::Values(
        AnswerCase{"EndlessStatusLine", {"HTTP/1.1 200 ", "A"}, HttpError::BadHeader, ""},
        AnswerCase{"EndlessHeaderLine", {"HTTP/1.1 200 OK\r\nX-Long: ", "A"}, HttpError::BadHeader, ""},
        AnswerCase{"EndlessHeaders", {"HTTP/1.1 200 OK\r\n", "X-More: yes\r\n"}, HttpError::BadHeader, ""},
        AnswerCase{"NegativeLength", {Ok("Content-Length: -1\r\n", "abc")}, HttpError::BadHeader, ""},
        AnswerCase{"HugeLength", {Ok("Content-Length: 18446744073709551617\r\n", "abc")},
                   HttpError::BadHeader, ""},
        AnswerCase{"ConflictingLengths", {Ok("Content-Length: 3\r\nContent-Length: 4\r\n", "abcd")},
                   HttpError::BadHeader, ""},
        AnswerCase{"ChunkSizeOverflow", {kChunkedHead + "10000000000000001\r\nabc\r\n0\r\n\r\n"},
                   HttpError::BadHeader, ""},
        AnswerCase{"HeadTricklingForever", {"HTTP/1.1 200 OK\r\nX-Slow: ", "s", false, 50},
                   HttpError::Timeout, ""},
        // Each piece comes well within its own limit: only the total limit ends these.
        AnswerCase{"BodyTricklingForever", {Ok("Content-Length: 1000000\r\n", ""), "b", false, 50},
                   HttpError::Timeout, ""},
        AnswerCase{"UntilCloseTricklingForever", {Ok("", ""), "b", false, 50}, HttpError::Timeout, ""},
        AnswerCase{"ChunksTricklingForever", {kChunkedHead, "1\r\nb\r\n", false, 50}, HttpError::Timeout, ""},
        AnswerCase{"EndlessChunkLine", {kChunkedHead + "1", "0"}, HttpError::BadHeader, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A file already at the destination must survive a download cut short. A whole one must then
// replace it in place, leaving only that one name in the directory.
TEST(DownloadToFile, LeavesAnExistingArchiveAloneUnlessTheNewOneIsWhole) {
  TempDir dir;
  std::string destination = dir.Path() + "letterloom_update.zip";
  fake::WriteWholeFile(destination, "old archive");
  {
    ScriptedServer cut({{"*", {Ok("Content-Length: 100\r\n", "partial")}}});
    ExpectError(update::DownloadToFile(cut.Url(kArchivePath), destination, ShortLimits()),
                HttpError::Closed);
    EXPECT_EQ(ReadWholeFile(destination), "old archive");
  }
  ScriptedServer whole({{"*", {Ok("Content-Length: 11\r\n", "new archive")}}});
  ExpectError(update::DownloadToFile(whole.Url(kArchivePath), destination, ShortLimits()),
              HttpError::None);
  EXPECT_EQ(ReadWholeFile(destination), "new archive");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
}

// An archive replaces the old one only when it is a whole zip: a body that
// ends by the server's close can be cut anywhere, and a silence ends nothing.
TEST(DownloadToFile, ArchiveReplacesTheOldOneOnlyWhenItIsAWholeZip) {
  // Half of a valid archive, sent with no length, looks complete to HTTP. Only the zip check can
  // tell it is cut.
  const std::string zip = fake::UpdateArchive();
  const std::string half = zip.substr(0, zip.size() / 2);
  struct Case {
    const char* name;
    Reply reply;
    HttpError error;
  };
  // CutShortUntilClose gets NotAnArchive because the close ended the body normally.
  // HalfThenSilence gets Timeout because the body never ended. In both cases the old file stays.
  const Case cases[] = {
      {"WholeUntilClose", {Ok("", zip)}, HttpError::None},
      {"WholeWithLength", {Ok("Content-Length: " + std::to_string(zip.size()) + "\r\n", zip)}, HttpError::None},
      {"CutShortUntilClose", {Ok("", half)}, HttpError::NotAnArchive},
      {"HalfThenSilence", {Ok("", half), "", true}, HttpError::Timeout},
      {"WholeLengthButNoZip", {Ok("Content-Length: 9\r\n", "not a zip")}, HttpError::NotAnArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string destination = dir.Path() + "letterloom_update.zip";
    fake::WriteWholeFile(destination, "old archive");
    ScriptedServer server({{"*", c.reply}});
    ExpectError(update::DownloadToFile(server.Url(kArchivePath), destination, ShortLimits(),
                                       update::BodyCheck::ZipArchive),
                c.error);
    // EXPECT_TRUE keeps a mismatch from printing the binary archive.
    EXPECT_TRUE(ReadWholeFile(destination) == (c.error == HttpError::None ? zip : "old archive"));
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
  }
}

// The Linux update package replaces the old one only when it opens as a whole Debian package.
TEST(DownloadToFile, PackageReplacesTheOldOneOnlyWhenItIsAWholeDebianPackage) {
  // A zip is not accepted under the Debian check: the check is for the package format, not for any
  // archive.
  const std::string deb = testing_update::SmallDebianPackage();
  const std::string zip = fake::UpdateArchive();
  struct Case {
    const char* name;
    Reply reply;
    HttpError error;
  };
  // The cut case drops the last 100 bytes of the package and sends no length, so it is the package
  // check, not HTTP, that notices.
  const Case cases[] = {
      {"WholeUntilClose", {Ok("", deb)}, HttpError::None},
      {"WholeWithLength", {Ok("Content-Length: " + std::to_string(deb.size()) + "\r\n", deb)}, HttpError::None},
      {"CutShortUntilClose", {Ok("", deb.substr(0, deb.size() - 100))}, HttpError::NotAnArchive},
      {"TheWindowsZip", {Ok("", zip)}, HttpError::NotAnArchive},
      {"AnErrorPageSentAsOk", {Ok("", "<html>maintenance</html>")}, HttpError::NotAnArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string destination = dir.Path() + "letterloom_update.deb";
    fake::WriteWholeFile(destination, "old package");
    ScriptedServer server({{"*", c.reply}});
    ExpectError(update::DownloadToFile(server.Url("/fr/downloads/letterloom_amd64.deb"), destination, ShortLimits(),
                                       update::BodyCheck::DebianPackage),
                c.error);
    EXPECT_TRUE(ReadWholeFile(destination) == (c.error == HttpError::None ? deb : "old package"));
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.deb"});
  }
}

// The caller learns the system's cause of a failed file step, and the
// status of the answer that refused a download.
TEST(DownloadToFile, KeepsTheCauseOfTheFailure) {
  // Two routes: /gone.zip is always refused with 410, and any other path gets a two-byte 200.
  ScriptedServer server({{"/gone.zip", {"HTTP/1.1 410 Gone\r\nContent-Length: 0\r\n\r\n"}},
                         {"*", {Ok("Content-Length: 2\r\n", "ok")}}});
  TempDir dir;
  // The folder does not exist, so the file step fails with ENOENT. The 200 status is still
  // reported, showing that the answer itself was good.
  const update::DownloadResult missingFolder =
      update::DownloadToFile(server.Url(kArchivePath), dir.Path() + "missing/a.zip", ShortLimits());
  ExpectError(missingFolder, HttpError::File);
  EXPECT_EQ(missingFolder.fileStatus.code(), ENOENT) << missingFolder.fileStatus.Text();
  EXPECT_EQ(missingFolder.status, 200);

  // Here the destination is an existing directory. The download must fail without removing or
  // replacing that directory.
  std::filesystem::create_directory(dir.Path() + "folder");
  const update::DownloadResult folder = update::DownloadToFile(server.Url(kArchivePath), dir.Path() + "folder", ShortLimits());
  ExpectError(folder, HttpError::File);
  EXPECT_FALSE(folder.fileStatus.ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "folder"));

  // A refusal is an HTTP failure, so fileStatus stays ok and status holds the 410.
  const update::DownloadResult refused = update::DownloadToFile(server.Url("/gone.zip"), dir.Path() + "a.zip", ShortLimits());
  ExpectError(refused, HttpError::NotOk);
  EXPECT_EQ(refused.status, 410);
  EXPECT_TRUE(refused.fileStatus.ok());

  const update::DownloadResult done = update::DownloadToFile(server.Url(kArchivePath), dir.Path() + "a.zip", ShortLimits());
  EXPECT_TRUE(done.ok());
  EXPECT_EQ(done.status, 200);
}

TEST(DownloadToFile, FailsWithoutAServer) {
  TempDir dir;
  // ClosedPort is expected to have no listener, so the connect fails. The ftp URL is rejected as a
  // bad URL, without any attempt to connect.
  std::string url = "http://127.0.0.1:" + std::to_string(testing_update::ClosedPort()) + "/a.zip";
  ExpectError(update::DownloadToFile(url, dir.Path() + "a.zip", ShortLimits()), HttpError::Connect);
  ExpectError(update::DownloadToFile("ftp://127.0.0.1/a.zip", dir.Path() + "a.zip", ShortLimits()),
              HttpError::BadUrl);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(DownloadToFile, FollowsRedirectsWithTheSameRequestAndNeverSavesTheirBodies) {
  // A second server on its own port, reached only through an absolute Location. It checks that a
  // redirect may leave the first host.
  ScriptedServer mirror({{"/mirror/letterloom.zip", {Ok("Content-Length: 7\r\n", "archive")}}});
  std::string mirrorUrl = mirror.Url("/mirror/letterloom.zip");
  // The chain uses three forms of Location. The 302 gives an absolute path. The 301 gives a
  // relative name, resolved against /fr/downloads/ to /fr/downloads/latest.zip. The 307 gives a
  // full URL under a lower-case header name. The 302 body "not this" must never reach the file.
  ScriptedServer server({
      {"/old.zip", {"HTTP/1.1 302 Found\r\nLocation: /fr/downloads/moved.zip\r\n\r\nnot this"}},
      {"/fr/downloads/moved.zip", {"HTTP/1.1 301 Moved\r\nLocation: latest.zip\r\nContent-Length: 0\r\n\r\n"}},
      {"/fr/downloads/latest.zip", {"HTTP/1.1 307 Temporary\r\nlocation: " + mirrorUrl + "\r\n\r\n"}},
  });
  TempDir dir;
  std::string destination = dir.Path() + "letterloom_update.zip";
  ExpectError(update::DownloadToFile(server.Url("/old.zip"), destination, ShortLimits()), HttpError::None);
  EXPECT_EQ(ReadWholeFile(destination), "archive");
  std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  // Each hop repeats the first request's headers exactly; only the target changes.
  std::vector<std::string> expected = {
      "GET /old.zip HTTP/1.1\r\nAccept: */*\r\n" + host + "Connection: close\r\n\r\n",
      "GET /fr/downloads/moved.zip HTTP/1.1\r\nAccept: */*\r\n" + host + "Connection: close\r\n\r\n",
      "GET /fr/downloads/latest.zip HTTP/1.1\r\nAccept: */*\r\n" + host + "Connection: close\r\n\r\n"};
  EXPECT_EQ(server.requests(), expected);
  ASSERT_EQ(mirror.requests().size(), 1u);
  EXPECT_EQ(mirror.requests()[0], "GET /mirror/letterloom.zip HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1:" +
                                      std::to_string(mirror.port()) + "\r\nConnection: close\r\n\r\n");
}

TEST(DownloadToFile, GivesUpAfterFiveRedirects) {
  // Every path answers with a redirect to /again, so the chain never ends on its own.
  ScriptedServer server({{"*", Reply("HTTP/1.1 308 Permanent\r\nLocation: /again\r\n\r\n")}});
  TempDir dir;
  ExpectError(update::DownloadToFile(server.Url("/start"), dir.Path() + "a.zip", ShortLimits()),
              HttpError::BadRedirect);
  // One first request plus kMaxRedirects followed redirects; one more hop would mean the bound is
  // off by one.
  EXPECT_EQ(server.requests().size(), 1u + update::kMaxRedirects);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(FetchUrlText, StopsAtTheVersionFileBound) {
  // The bound itself is accepted and one byte more is refused, whether the extra comes from an
  // announced length, from a close-delimited stream or from chunks.
  const std::size_t bound = update::kMaxFetchBytes;
  struct Case {
    const char* name;
    Reply reply;
    HttpError error;
  };
  const Case cases[] = {
      {"LengthAtTheBound", {Ok("Content-Length: " + std::to_string(bound) + "\r\n", std::string(bound, 'v'))},
       HttpError::None},
      {"LengthOverTheBound",
       {Ok("Content-Length: " + std::to_string(bound + 1) + "\r\n", std::string(bound + 1, 'v'))},
       HttpError::TooLarge},
      {"EndlessBodyUntilClose", {Ok("", ""), "*-2.1-*"}, HttpError::TooLarge},
      {"EndlessChunks", {kChunkedHead, "7\r\n*-2.1-*\r\n"}, HttpError::TooLarge},
      {"TricklingBelowTheBound", {Ok("Content-Length: 1000\r\n", ""), "v", false, 50}, HttpError::Timeout},
      {"ErrorPage", {"HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\n*-2.1-*"}, HttpError::NotOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({{"*", c.reply}});
    update::FetchResult result = update::FetchUrlText(server.Url("/v.txt"), ShortLimits());
    ExpectError(result.error, c.error);
    // On every error the body must be empty: no partial text reaches the caller, not even the
    // error page's bytes.
    EXPECT_EQ(result.body.size(), c.error == HttpError::None ? bound : 0u);
  }
}

// Servers that would hold the program, fill the disk or have a bad archive
// kept: each download ends within its limit, the old archive stays as it
// was and nothing else is left beside it.
TEST(DownloadToFile, HostileServersEndWithinTheirLimitsAndKeepTheOldArchive) {
  constexpr int kSpeedWindowMs = 400;
  update::Limits limits = ShortLimits();
  limits.speedWindowMs = kSpeedWindowMs;  // 1 KiB/s over 0.4 s: 409 bytes
  // With 256 KiB here, 262145 below is exactly one byte over.
  limits.maxArchiveBytes = 256 * 1024;
  // The bomb entry unpacks to 64 MiB, far past both the 1 MiB entry limit and the 2 MiB total, so
  // its verdict is TooLarge.
  limits.archive.maxEntryBytes = 1 << 20;
  limits.archive.maxUnpackedBytes = 2 << 20;
  const std::string zip = fake::UpdateArchive();
  std::string corruptZip = zip;
  corruptZip[200] ^= 0x01;  // inside the second entry's stored data
  const std::string bomb = testing_update::MakeZipOf({testing_update::ZerosBomb("letterloom/bomb.bin", 64u << 20)});
  const std::string climbing = testing_update::MakeZipOf(
      {testing_update::Stored("letterloom/README.txt", "2.1"), testing_update::Stored("../../.profile", "evil")});
  const std::string deb = testing_update::SmallDebianPackage();
  // The third member is replaced by a data.tar.gz whose one file name climbs out with "..". The
  // verdict for the rebuilt package is UnsafeName.
  std::vector<testing_update::ArMember> members = testing_update::SmallPackageMembers();
  members[2] = {"data.tar.gz", testing_update::Gzip(testing_update::MakeTar({{"./../../etc/cron.d/x", "* * * * *"}})), ""};
  const std::string climbingDeb = testing_update::MakeAr(members);
  // Wraps a body in a 200 answer whose Content-Length matches the body's size.
  const auto sized = [](const std::string& body) { return Ok("Content-Length: " + std::to_string(body.size()) + "\r\n", body); };
  struct Case {
    const char* name;
    Reply reply;
    update::BodyCheck check;
    HttpError error;
    ArchiveVerdict verdict;  // with NotAnArchive
    int withinMs;            // the limit that ends it, and time for a loaded machine
  };
  using update::BodyCheck;
  // The trickling cases send one byte each 90 ms, about 4 bytes in the 400 ms window against the
  // 409 required, so TooSlow ends them. Announced sizes over the bound end within 600 ms, before
  // the body is read. "endless chunks" sends 0x1000 = 4096 bytes per chunk, so the 256 KiB bound
  // is passed after 64 chunks.
  const Case cases[] = {
      {"a trickling body", {Ok("Content-Length: 100000\r\n", ""), "P", false, 90}, BodyCheck::ZipArchive,
       HttpError::TooSlow, ArchiveVerdict::Sound, kSpeedWindowMs + 600},
      {"trickling chunks", {kChunkedHead, "1\r\nP\r\n", false, 90}, BodyCheck::ZipArchive, HttpError::TooSlow,
       ArchiveVerdict::Sound, kSpeedWindowMs + 600},
      {"4 GiB announced", {Ok("Content-Length: 4294967296\r\n", ""), std::string(4096, 'x')}, BodyCheck::ZipArchive,
       HttpError::TooLarge, ArchiveVerdict::Sound, 600},
      {"one byte over the bound announced", {Ok("Content-Length: 262145\r\n", std::string(262145, 'x'))},
       BodyCheck::ZipArchive, HttpError::TooLarge, ArchiveVerdict::Sound, 600},
      {"a 4 GiB chunk announced", {kChunkedHead + "100000000\r\n", std::string(4096, 'x')}, BodyCheck::ZipArchive,
       HttpError::TooLarge, ArchiveVerdict::Sound, 600},
      {"endless chunks", {kChunkedHead, "1000\r\n" + std::string(4096, 'x') + "\r\n"}, BodyCheck::ZipArchive,
       HttpError::TooLarge, ArchiveVerdict::Sound, 1000},
      {"an endless body until close", {Ok("", ""), std::string(4096, 'x')}, BodyCheck::ZipArchive, HttpError::TooLarge,
       ArchiveVerdict::Sound, 1000},
      {"a corrupt entry", {sized(corruptZip)}, BodyCheck::ZipArchive, HttpError::NotAnArchive, ArchiveVerdict::Damaged,
       600},
      {"a zip bomb", {sized(bomb)}, BodyCheck::ZipArchive, HttpError::NotAnArchive, ArchiveVerdict::TooLarge, 600},
      {"a name that climbs out", {sized(climbing)}, BodyCheck::ZipArchive, HttpError::NotAnArchive,
       ArchiveVerdict::UnsafeName, 600},
      {"a cut package", {Ok("", deb.substr(0, deb.size() - 300))}, BodyCheck::DebianPackage, HttpError::NotAnArchive,
       ArchiveVerdict::NotWhole, 1000},
      {"a package whose file climbs out", {sized(climbingDeb)}, BodyCheck::DebianPackage, HttpError::NotAnArchive,
       ArchiveVerdict::UnsafeName, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string destination = dir.Path() + "letterloom_update.zip";
    fake::WriteWholeFile(destination, "old archive");
    ScriptedServer server({{"*", c.reply}});
    // Only the call itself is timed; building the server and the directory stays outside.
    const Clock::time_point start = Clock::now();
    const update::DownloadResult result = update::DownloadToFile(server.Url(kArchivePath), destination, limits, c.check);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ExpectError(result, c.error);
    // The verdict is only meaningful with NotAnArchive; other rows carry Sound as a filler that is
    // never compared.
    if (c.error == HttpError::NotAnArchive) {
      EXPECT_EQ(result.archive, c.verdict) << update::ArchiveVerdictName(result.archive);
    }
    EXPECT_LE(ms, c.withinMs);
    EXPECT_EQ(ReadWholeFile(destination), "old archive");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
  }
}

// An archive that would leave less than the reserve free is refused as a
// full disk would refuse it: before anything is written when its length is
// known, as soon as it grows past the room when it is not.
TEST(DownloadToFile, LeavesTheReserveFreeOnTheDisk) {
  const std::string zip = fake::UpdateArchive();
  update::Limits limits = ShortLimits();
  limits.freeSpaceReserveBytes = UINT64_MAX / 2;  // more than any disk has: no room at all
  // One archive in three framings: a known length, a close-delimited body, and a single 16-byte
  // chunk (hex 10). Even 16 bytes must hit the reserve.
  for (const Reply& reply : {Reply(Ok("Content-Length: " + std::to_string(zip.size()) + "\r\n", zip)), Reply(Ok("", zip)),
                             Reply(kChunkedHead + "10\r\n" + zip.substr(0, 16) + "\r\n0\r\n\r\n")}) {
    TempDir dir;
    const std::string destination = dir.Path() + "letterloom_update.zip";
    fake::WriteWholeFile(destination, "old archive");
    ScriptedServer server({{"*", reply}});
    const update::DownloadResult result =
        update::DownloadToFile(server.Url(kArchivePath), destination, limits, update::BodyCheck::ZipArchive);
    ExpectError(result, HttpError::File);
    EXPECT_EQ(result.fileStatus.code(), ENOSPC) << result.fileStatus.Text();
    EXPECT_EQ(ReadWholeFile(destination), "old archive");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
  }
}

// A cancel ends every wait within moments: a silent server, a trickling
// body, a trickling version file, and a cancel given before the start.
TEST(DownloadToFile, ACancelEndsTheWaitAtOnceAndKeepsTheOldArchive) {
  constexpr int kCancelAfterMs = 300;
  // The default limits are far longer than the test's bounds, so only the cancel can end these
  // cases in time.
  update::Limits limits;  // the program's own limits: only the cancel ends these in time
  struct Case {
    const char* name;
    Reply reply;
    bool fetch;  // the version file rather than the archive
  };
  const Case cases[] = {
      {"a silent server", {"", "", true}, false},
      {"a body trickling", {Ok("Content-Length: 100000\r\n", ""), "P", false, 50}, false},
      {"a version file trickling", {Ok("Content-Length: 1000\r\n", ""), "v", false, 50}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string destination = dir.Path() + "letterloom_update.zip";
    fake::WriteWholeFile(destination, "old archive");
    ScriptedServer server({{"*", c.reply}});
    std::atomic<bool> cancel{false};
    // Sets the flag from another thread after 300 ms, as a user pressing cancel while the call
    // waits.
    std::thread user([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(kCancelAfterMs));
      cancel = true;
    });
    const Clock::time_point start = Clock::now();
    const HttpError error =
        c.fetch ? update::FetchUrlText(server.Url("/v.txt"), limits, &cancel).error
                : update::DownloadToFile(server.Url(kArchivePath), destination, limits, update::BodyCheck::ZipArchive, &cancel).error;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Joined before any assertion, since the thread holds cancel by reference and must end before
    // the loop body's locals do.
    user.join();
    ExpectError(error, HttpError::Cancelled);
    // The lower bound, with 10 ms of clock slack, shows the call ended because of the cancel and
    // not earlier for some other reason.
    EXPECT_GE(ms, kCancelAfterMs - 10);
    EXPECT_LE(ms, kCancelAfterMs + 600) << "a cancel is looked at every " << update::kCancelCheckMs << " ms";
    EXPECT_EQ(ReadWholeFile(destination), "old archive");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
  }
  ScriptedServer server({{"*", {Ok("Content-Length: 2\r\n", "ok")}}});
  // Set before the call: the fetch must return Cancelled without sending a single request.
  std::atomic<bool> cancelled{true};
  ExpectError(update::FetchUrlText(server.Url("/v.txt"), limits, &cancelled).error, HttpError::Cancelled);
  EXPECT_TRUE(server.requests().empty()) << "nothing is asked once cancelled";
}

}  // namespace
