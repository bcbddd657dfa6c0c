// The update job with the scripted toolkit: every way through it, against a scripted loopback server.
#include <gtest/gtest.h>

#include <cerrno>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/session_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/version_text.h"
#include "tests/support/zip_fixture.h"
#include "tests/update/archive_fixture.h"
#include "tests/update/deb_fixture.h"
#include "tests/update/scripted_server.h"
#include "tests/update/signing_fixture.h"
#include "ui/session.h"
#include "ui/status_line.h"
#include "jobs/check_for_update.h"
#include "sysio/io_status.h"

namespace ui {
// Lets gtest print a JobOutcome as its kind and cause; the names are indexed by the enum value, so
// their order must match it.
void PrintTo(const JobOutcome& outcome, std::ostream* out) {
  static const char* const kKinds[] = {"Done", "Cancelled", "Failed", "EndProgram"};
  *out << kKinds[static_cast<int>(outcome.kind)] << (outcome.cause.empty() ? "" : ": " + outcome.cause);
}
}  // namespace ui

namespace {

using fake::ReadWholeFile;
using fake::TempDir;
using testing_update::Reply;
using testing_update::ScriptedServer;

// The routes the scripted server answers; the archive's name and type follow the platform.
constexpr const char* kInfoPath = "/fr/downloads/letterloom.txt";
#ifdef _WIN32
constexpr const char* kArchivePath = "/fr/downloads/letterloom.zip";
#else
constexpr const char* kArchivePath = "/fr/downloads/letterloom_amd64.deb";
#endif
// Set before every job, so a test can tell whether the job changed or cleared the status line.
constexpr const char* kIdleStatus = "Convert !";

// Shared by the limits and by the timing bounds of the slow-server tests.
constexpr int kSpeedWindowMs = 400;

// Shrinks every wait to at most 1.5 s so that slow and silent servers end quickly; the archive may
// have 1 MiB per entry and 2 MiB unpacked.
update::Limits ShortLimits() {
  update::Limits limits;
  limits.answerMs = 1000;
  limits.pieceMs = 1000;
  limits.closeDelimitedPieceMs = 300;
  limits.downloadTotalMs = 1500;
  limits.speedWindowMs = kSpeedWindowMs;  // 1 KiB/s over 0.4 s: 409 bytes
  limits.archive.maxEntryBytes = 1 << 20;
  limits.archive.maxUnpackedBytes = 2 << 20;
  return limits;
}

// A 200 reply whose Content-Length matches the body, so the body arrives whole.
Reply Served(const std::string& body) {
  return Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Answers the archive route when a case has no archive.
const Reply kNotFound("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");

// This platform's update archive: the Windows release zip, or the Linux package.
#ifdef _WIN32
const std::string kArchiveBytes = fake::UpdateArchive();
#else
const std::string kArchiveBytes = testing_update::SmallDebianPackage();
#endif
// The first half, rounded down, used by the cut and halfway replies.
const std::string kHalfArchive = kArchiveBytes.substr(0, kArchiveBytes.size() / 2);
const Reply kArchive = Served(kArchiveBytes);
// The archive's signature beside it, with the key of the tests' maker.
const testing_update::TestSigner kMaker;
// The signature is looked up beside the archive, at its path plus .sig.
const std::string kSignaturePath = std::string(kArchivePath) + ".sig";
const Reply kSignature = Served(kMaker.Sign(kArchiveBytes));
// Announces the whole length but sends only half, so the body ends short of its length.
const Reply kArchiveCutShort("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kArchiveBytes.size()) +
                             "\r\n\r\n" + kHalfArchive);
// Without length or chunks: the server closes after half of it, or falls silent.
const Reply kArchiveClosedHalfway("HTTP/1.1 200 OK\r\n\r\n" + kHalfArchive);
const Reply kArchiveSilentHalfway("HTTP/1.1 200 OK\r\n\r\n" + kHalfArchive, "", true);
// Announces the whole length, then the body comes in small pieces; the cases that use it expect
// the too-slow cause.
const Reply kArchiveTrickling("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kArchiveBytes.size()) +
                                  "\r\n\r\n",
                              "P", false, 50);

// This build's version in capitals: another version to the check, which compares exactly.
std::string VersionInCapitals() {
  std::string version = fake::VersionText();
  // The cast to unsigned char keeps toupper's argument in range for bytes above 127.
  for (char& c : version) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return version;
}

// How the job ended, as the user sees it.
enum class Outcome { UpToDate, NoNetwork, NoVersion, Declined, Saved, Missing };

// The cause line under MsgUpdateMissing.
enum class Cause { None, Refused404, NotWhole, TooSlow };

// One way through the job: what the version file says, whether the user answers yes, what the
// archive route serves, and what the user should then see.
struct JobCase {
  const char* name;
  std::string versionFile;      // empty: the version file is not found
  bool answerYes = false;
  std::optional<Reply> archive;  // nothing: the archive is not found
  Outcome outcome;
  std::string offered = "";      // the version in the question
  Cause cause = Cause::None;
};

// gtest prints a case by its name only.
void PrintTo(const JobCase& c, std::ostream* out) { *out << c.name; }

// A session on the fake toolkit whose main window has its status line, with
// the state of a start in a fresh directory and the English texts.
class UpdateJob : public testing::TestWithParam<JobCase> {
 protected:
  // Members are built in declaration order, so the temporary directory and the fake toolkit exist
  // before the session that uses them.
  UpdateJob() : session(fake) {
    fake::OpenStatusLineOnly(session, dir.Path());
    fake.SetGadgetText(ui::kStatusLine, kIdleStatus);
    // At every message box, records whether the progress window is open and what the status line
    // says, so tests can check what stood behind each box.
    fake.onMessageBox = [this](const fake::MessageBoxCall&) {
      progressOpenAtBox.push_back(fake.IsWindowOpen(ui::kProgressWindow));
      statusAtBox.push_back(fake.GetGadgetText(ui::kStatusLine));
    };
  }

  // Points the session at the given URLs and runs the job with the short limits and the tests'
  // signing key.
  ui::JobOutcome Run(const std::string& infoUrl, const std::string& archiveUrl) {
    session.state.UpdateInfoUrl = infoUrl;
    session.state.UpdateArchiveUrl = archiveUrl;
    const ui::JobOutcome outcome = jobs::CheckForUpdate(session, ShortLimits(), kMaker.Key());
    // Posted work, such as a status blink, runs before the outcome is checked.
    fake.FlushPosted();  // lets a blink run to its end
    return outcome;
  }

  // The failure box of a download, with its cause line.
  void ExpectFailureBox(const std::string& cause) const {
    // The failure box is the last one shown: error title, MsgUpdateMissing, a newline and the
    // cause, with only an OK button.
    ASSERT_FALSE(fake.messageBoxes.empty());
    EXPECT_EQ(fake.messageBoxes.back().title, session.catalogue.MsgError);
    EXPECT_EQ(fake.messageBoxes.back().text, session.catalogue.MsgUpdateMissing + "\n" + cause);
    EXPECT_EQ(fake.messageBoxes.back().type, platform::kMbOk);
  }

  std::string Status() const { return fake.GetGadgetText(ui::kStatusLine); }
  std::string Archive() const { return dir.Path() + jobs::kUpdateArchiveName; }

  TempDir dir;
  fake::FakePlatform fake;
  ui::Session session;
  std::vector<bool> progressOpenAtBox;
  std::vector<std::string> statusAtBox;
};

TEST_P(UpdateJob, EndsAsTheUserShouldSee) {
  const JobCase& c = GetParam();
  std::map<std::string, Reply> routes;
  // Without a version file the info path has no route at all; the archive route is always present,
  // with kNotFound when the case gives none.
  if (!c.versionFile.empty()) routes.emplace(kInfoPath, Served(c.versionFile));
  routes.emplace(kArchivePath, c.archive.value_or(kNotFound));
  routes.emplace(kSignaturePath, kSignature);
  ScriptedServer server(routes);
  if (c.answerYes) fake.messageBoxAnswers.push_back(platform::kAnswerYes);
  const ui::JobOutcome outcome = Run(server.Url(kInfoPath), server.Url(kArchivePath));

  const app::MessageCatalogue& texts = session.catalogue;
  // The expected cause line: a 404 names the server's refusal with its status code.
  const std::string cause = c.cause == Cause::Refused404 ? texts.MsgServerRefused + " (HTTP 404)"
                            : c.cause == Cause::NotWhole ? texts.MsgNotWholeArchive
                            : c.cause == Cause::TooSlow  ? texts.MsgServerTooSlow
                                                         : "";
  // The progress window must have been opened once and be closed again at the end.
  ASSERT_EQ(fake.windows.count(ui::kProgressWindow), 1u) << "the progress window never opened";
  EXPECT_FALSE(fake.IsWindowOpen(ui::kProgressWindow));
  // The question is asked only when a version differing from this build's came; a yes adds a
  // second box, the result.
  bool asked = c.outcome == Outcome::Declined || c.outcome == Outcome::Saved || c.outcome == Outcome::Missing;
  // Declined shows 1 box; Saved and Missing show 2; every other outcome shows none.
  std::size_t boxes = asked ? (c.outcome == Outcome::Declined ? 1 : 2) : 0;
  ASSERT_EQ(fake.messageBoxes.size(), boxes);
  if (asked) {
    const fake::MessageBoxCall& question = fake.messageBoxes[0];
    EXPECT_EQ(question.title, texts.MsgUpdateCaption);
    // The offered version is quoted exactly as found between the markers.
    EXPECT_EQ(question.text, "Version " + c.offered + texts.MsgUpdateOnline + texts.MsgWhatsNew);
    EXPECT_EQ(question.type, platform::kMbYesNo);
    EXPECT_TRUE(progressOpenAtBox[0]) << "the progress window stays behind the question";
    EXPECT_EQ(statusAtBox[0], "") << "the status line says nothing of an earlier outcome under the question";
  }
  switch (c.outcome) {
    case Outcome::UpToDate:
      EXPECT_EQ(Status(), texts.MsgUpToDate);
      EXPECT_EQ(outcome, ui::JobOutcome::Completed());
      break;
    case Outcome::NoNetwork:
      EXPECT_EQ(Status(), texts.MsgNoNetwork);
      EXPECT_EQ(outcome, ui::JobOutcome::Failure(texts.MsgNoNetwork));
      break;
    case Outcome::NoVersion:
      EXPECT_EQ(Status(), texts.MsgNoVersionFile);
      EXPECT_EQ(outcome, ui::JobOutcome::Failure(texts.MsgNoVersionFile));
      break;
    case Outcome::Declined:
      EXPECT_EQ(Status(), "");
      EXPECT_EQ(outcome, ui::JobOutcome::Cancel());
      break;
    case Outcome::Saved:
      EXPECT_EQ(outcome, ui::JobOutcome::Completed());
      EXPECT_EQ(fake.messageBoxes[1].title, texts.MsgUpdateCaption);
      EXPECT_EQ(fake.messageBoxes[1].text, texts.MsgUpdateSaved + dir.Path());
      EXPECT_EQ(fake.messageBoxes[1].type, platform::kMbOk);
      EXPECT_FALSE(progressOpenAtBox[1]);
      EXPECT_EQ(statusAtBox[1], texts.MsgDownloading + " " + texts.MsgEscToCancel);  // emptied only after the box
      EXPECT_EQ(Status(), "");
      break;
    case Outcome::Missing:
      ExpectFailureBox(cause);
      EXPECT_EQ(outcome, ui::JobOutcome::Failure(cause));
      EXPECT_FALSE(progressOpenAtBox[1]);
      // Unlike a saved archive, a failed download clears the status line before its box.
      EXPECT_EQ(statusAtBox[1], "");  // emptied before the box
      break;
  }
  // The version query, and the download after a yes, run with the windows
  // kept painted, Escape cancelling, and the progress window open.
  const bool downloaded = c.outcome == Outcome::Saved || c.outcome == Outcome::Missing;
  // One painted run for the version query and a second for the download after a yes.
  ASSERT_EQ(fake.paintedRuns.size(), downloaded ? 2u : 1u);
  // Every painted run could also be cancelled with Escape.
  EXPECT_EQ(fake.cancellableRuns, static_cast<int>(fake.paintedRuns.size()));
  for (const std::vector<int>& open : fake.paintedRuns) {
    EXPECT_EQ(open, (std::vector<int>{ui::kMainWindow, ui::kProgressWindow}));
  }
  if (c.outcome == Outcome::Saved) {
    // Only the archive is kept; the signature is not left in the directory.
    EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
    EXPECT_TRUE(ReadWholeFile(Archive()) == kArchiveBytes);
  } else {
    // A declined offer or a failed download leaves the directory empty.
    EXPECT_TRUE(dir.Entries().empty()) << "nothing may be left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateJob,
    testing::Values(
        JobCase{"SameVersion", "*-" + fake::VersionText() + "-*", false, {}, Outcome::UpToDate},
        JobCase{"SameVersionAmongOtherText", "Letterloom\r\n*-" + fake::VersionText() + "-*\r\n*-9.9-*", false, {},
                Outcome::UpToDate},
        JobCase{"NewerDeclined", "*-2.1-*", false, {}, Outcome::Declined, "2.1"},
        JobCase{"OlderIsOfferedToo", "*-2.0 beta5-*", false, {}, Outcome::Declined, "2.0 beta5"},
        JobCase{"OtherCaseIsOffered", "*-" + VersionInCapitals() + "-*", false, {}, Outcome::Declined,
                VersionInCapitals()},
        JobCase{"BlanksCount", "*- " + fake::VersionText() + "-*", false, {}, Outcome::Declined,
                " " + fake::VersionText()},
        JobCase{"VersionFileMissing", "", false, {}, Outcome::NoVersion},
        JobCase{"NoMarkers", "2.0 beta7", false, {}, Outcome::NoVersion},
        JobCase{"NoStartMarker", "2.1-*", false, {}, Outcome::NoVersion},
        JobCase{"NoEndMarker", "*-2.1", false, {}, Outcome::NoVersion},
        JobCase{"EmptyBetweenMarkers", "*--*", false, {}, Outcome::NoVersion},
        JobCase{"Downloaded", "*-2.1-*", true, kArchive, Outcome::Saved, "2.1"},
        JobCase{"ArchiveMissing", "*-2.1-*", true, {}, Outcome::Missing, "2.1", Cause::Refused404},
        JobCase{"ArchiveCutShort", "*-2.1-*", true, kArchiveCutShort, Outcome::Missing, "2.1", Cause::NotWhole},
        JobCase{"ArchiveClosedHalfway", "*-2.1-*", true, kArchiveClosedHalfway, Outcome::Missing, "2.1",
                Cause::NotWhole},
        JobCase{"ArchiveSilentHalfway", "*-2.1-*", true, kArchiveSilentHalfway, Outcome::Missing, "2.1",
                Cause::NotWhole},
        JobCase{"ArchiveTrickling", "*-2.1-*", true, kArchiveTrickling, Outcome::Missing, "2.1", Cause::TooSlow},
        JobCase{"ArchiveIsNoArchive", "*-2.1-*", true, Served("PK!<arch> but no archive"), Outcome::Missing, "2.1",
                Cause::NotWhole}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateJob, WithoutAServerSaysSoInsteadOfUpToDate) {
  // A port with nothing listening: the version query cannot connect at all.
  std::string nowhere = "http://127.0.0.1:" + std::to_string(testing_update::ClosedPort());
  EXPECT_EQ(Run(nowhere + kInfoPath, nowhere + kArchivePath), ui::JobOutcome::Failure(session.catalogue.MsgNoNetwork));
  EXPECT_TRUE(fake.messageBoxes.empty());
  EXPECT_FALSE(fake.IsWindowOpen(ui::kProgressWindow));
  EXPECT_EQ(Status(), session.catalogue.MsgNoNetwork);
}

// An earlier check's "latest release" is gone before the progress window
// opens: the wait says how to stop it instead, and nothing stands under the
// offer of a newer version.
TEST_F(UpdateJob, AnEarlierOutcomeIsClearedWhenTheCheckStarts) {
  fake.SetGadgetText(ui::kStatusLine, session.catalogue.MsgUpToDate);
  bool clearedBeforeTheWindow = false;
  // Records, when the painted wait starts, whether the earlier outcome has been replaced by
  // MsgEscToCancel with the progress window already open.
  fake.onKeepPainted = [&] {
    clearedBeforeTheWindow = Status() == session.catalogue.MsgEscToCancel && fake.IsWindowOpen(ui::kProgressWindow);
  };
  // No answer is queued and the server has no archive route, so the offer of 2.1 ends the job as
  // cancelled.
  ScriptedServer server({{kInfoPath, Served("*-2.1-*")}});
  EXPECT_EQ(Run(server.Url(kInfoPath), server.Url(kArchivePath)), ui::JobOutcome::Cancel());
  EXPECT_TRUE(clearedBeforeTheWindow);
  ASSERT_EQ(statusAtBox.size(), 1u);
  EXPECT_EQ(statusAtBox[0], "");
  EXPECT_EQ(Status(), "");
}

// The download's cause reaches the user unchanged: the server that is not
// there, and the file step that failed, with the file and the system's words.
TEST_F(UpdateJob, TheFailureBoxNamesTheCause) {
  ScriptedServer server({{kInfoPath, Served("*-2.1-*")}, {kArchivePath, kArchive}});
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing_update::ClosedPort());
  fake.messageBoxAnswers.push_back(platform::kAnswerYes);
  // The version arrives but the archive server cannot be reached: MsgNoServer, not the query's
  // MsgNoNetwork.
  EXPECT_EQ(Run(server.Url(kInfoPath), nowhere + kArchivePath), ui::JobOutcome::Failure(session.catalogue.MsgNoServer));
  ExpectFailureBox(session.catalogue.MsgNoServer);
  EXPECT_TRUE(dir.Entries().empty());

  // A folder where the archive belongs: the download cannot take its place.
  std::filesystem::create_directory(Archive());
  // The cause is the archive path, a colon and the system's text for EISDIR.
  const std::string folderCause = Archive() + ": " + sysio::IoStatus::Failure(EISDIR).Text();
  fake.messageBoxAnswers.push_back(platform::kAnswerYes);
  EXPECT_EQ(Run(server.Url(kInfoPath), server.Url(kArchivePath)), ui::JobOutcome::Failure(folderCause));
  ExpectFailureBox(folderCause);
  // The folder is left as it was; the failed download removes nothing in its place.
  EXPECT_TRUE(std::filesystem::is_directory(Archive()));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
}

TEST_F(UpdateJob, ReplacesAnOldArchiveOnlyWithAWholeOne) {
  fake::WriteWholeFile(Archive(), "old");
  // Each broken reply must leave the old archive's bytes and show the not-whole cause.
  for (const Reply& broken : {kArchiveCutShort, kArchiveClosedHalfway, kArchiveSilentHalfway}) {
    ScriptedServer server({{kInfoPath, Served("*-2.1-*")}, {kArchivePath, broken}});
    fake.messageBoxAnswers.push_back(platform::kAnswerYes);
    Run(server.Url(kInfoPath), server.Url(kArchivePath));
    EXPECT_EQ(ReadWholeFile(Archive()), "old");
    ExpectFailureBox(session.catalogue.MsgNotWholeArchive);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
  }
  // Only this server serves the signature; the broken ones fail before it is fetched.
  ScriptedServer whole({{kInfoPath, Served("*-2.1-*")}, {kArchivePath, kArchive}, {kSignaturePath, kSignature}});
  fake.messageBoxAnswers.push_back(platform::kAnswerYes);
  EXPECT_EQ(Run(whole.Url(kInfoPath), whole.Url(kArchivePath)), ui::JobOutcome::Completed());
  EXPECT_TRUE(ReadWholeFile(Archive()) == kArchiveBytes);
  EXPECT_EQ(fake.messageBoxes.back().text, session.catalogue.MsgUpdateSaved + dir.Path());
  EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
}

// Servers that would hold the program, fill the disk or have a bad archive
// kept: the failure box names the cause, within the limit that ends each,
// and the old archive stays.
TEST_F(UpdateJob, HostileServersAreToldWithTheirCauseAndTheOldArchiveStays) {
  const app::MessageCatalogue& texts = session.catalogue;
  const auto sized = [](const std::string& body) { return Served(body); };
#ifdef _WIN32
  std::string damaged = kArchiveBytes;
  damaged[200] ^= 0x01;  // inside an entry's stored data
  // A 2048 MiB entry of zeros, far over the 2 MiB unpacked limit.
  const std::string unsafe = testing_update::MakeZipOf({testing_update::ZerosBomb("letterloom/bomb.bin", 2048u << 20)});
  // An entry name whose .. parts lead out of the unpack folder.
  const std::string climbing = testing_update::MakeZipOf({testing_update::Stored("..\\..\\letterloom.exe", "evil")});
#else
  std::vector<testing_update::ArMember> members = testing_update::SmallPackageMembers();
  members[1].data[members[1].data.size() - 6] ^= 0x01;  // gzip's CRC of the control tar
  const std::string damaged = testing_update::MakeAr(members);
  members = testing_update::SmallPackageMembers();
  // A tar entry whose path climbs out through .. parts.
  members[2] = {"data.tar.gz", testing_update::Gzip(testing_update::MakeTar({{"./../../etc/cron.d/x", "* * * * *"}})), ""};
  const std::string climbing = testing_update::MakeAr(members);
  // 4 MiB of zeros unpacked, twice the 2 MiB limit.
  members[2] = {"data.tar.gz", testing_update::Gzip(std::string(4u << 20, '\0')), ""};  // a gzip bomb
  const std::string unsafe = testing_update::MakeAr(members);
#endif
  struct Case {
    const char* name;
    Reply archive;
    std::string cause;
    int withinMs;
  };
  // Each case must end within withinMs: the trickle within the 400 ms speed window plus 800 ms,
  // 1200 ms in all.
  const Case cases[] = {
      {"a trickling body", {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "P", false, 90},
       texts.MsgServerTooSlow, kSpeedWindowMs + 800},
      {"4 GiB announced", {"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n", std::string(4096, 'x')},
       app::FillIn(texts.MsgArchiveTooLarge, {"64"}), 800},
      {"a cut archive", kArchiveClosedHalfway, texts.MsgNotWholeArchive, 1500},
      {"a damaged archive", sized(damaged), texts.MsgArchiveDamaged, 800},
      {"a bomb", sized(unsafe), texts.MsgArchiveUnsafe, 3000},
      {"a name that climbs out", sized(climbing), texts.MsgArchiveUnsafe, 800},
  };
  // Written once; every case must leave it unchanged.
  fake::WriteWholeFile(Archive(), "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({{kInfoPath, Served("*-2.1-*")}, {kArchivePath, c.archive}});
    fake.messageBoxAnswers.push_back(platform::kAnswerYes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(server.Url(kInfoPath), server.Url(kArchivePath)), ui::JobOutcome::Failure(c.cause));
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              c.withinMs);
    ExpectFailureBox(c.cause);
    EXPECT_EQ(ReadWholeFile(Archive()), "old");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
  }
}

// Too little room on the disk is a file step's cause, with the system's words.
TEST_F(UpdateJob, AnArchiveThatWouldFillTheDiskIsRefused) {
  ScriptedServer server({{kInfoPath, Served("*-2.1-*")}, {kArchivePath, kArchive}});
  fake.messageBoxAnswers.push_back(platform::kAnswerYes);
  update::Limits limits = ShortLimits();
  // No disk has this much room free, so the space check fails with ENOSPC before anything is
  // written.
  limits.freeSpaceReserveBytes = UINT64_MAX / 2;
  session.state.UpdateInfoUrl = server.Url(kInfoPath);
  session.state.UpdateArchiveUrl = server.Url(kArchivePath);
  const std::string cause = Archive() + ": " + sysio::IoStatus::Failure(ENOSPC).Text();
  EXPECT_EQ(jobs::CheckForUpdate(session, limits), ui::JobOutcome::Failure(cause));
  ExpectFailureBox(cause);
  EXPECT_TRUE(dir.Entries().empty());
}

// Escape while the job waits, as the user presses it: the wait ends at once,
// MsgCanceled blinks, no box follows, the old archive stays.
TEST_F(UpdateJob, EscapeEndsEitherWaitAndKeepsTheOldArchive) {
  // The fake toolkit reports Escape 300 ms into each wait.
  constexpr int kEscapeAfterMs = 300;
  const app::MessageCatalogue& texts = session.catalogue;
  fake::WriteWholeFile(Archive(), "old");
  fake.cancelAfterMs = kEscapeAfterMs;
  struct Case {
    const char* name;
    std::map<std::string, Reply> routes;
    std::size_t boxes;  // the question only when the version came
  };
  const Case cases[] = {
      {"a silent version server", {{kInfoPath, Reply("", "", true)}}, 0},
      {"a trickling archive",
       {{kInfoPath, Served("*-2.1-*")}, {kArchivePath, Reply("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "P", false, 50)}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.messageBoxes.clear();
    ScriptedServer server(c.routes);
    fake.messageBoxAnswers.push_back(platform::kAnswerYes);
    session.state.UpdateInfoUrl = server.Url(kInfoPath);
    session.state.UpdateArchiveUrl = server.Url(kArchivePath);
    const auto start = std::chrono::steady_clock::now();
    // The program's own limits: only the cancel ends these waits so soon.
    EXPECT_EQ(jobs::CheckForUpdate(session), ui::JobOutcome::Cancel());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Each wait ends about 300 ms in: 0 boxes allow 1100 ms, 1 box 1400 ms.
    EXPECT_LE(ms, (c.boxes + 1) * kEscapeAfterMs + 800);
    // Runs the posted blink so that the status line shows its final text.
    fake.FlushPosted();
    // The silent-server case never asks, so its unused yes is dropped before the next case could
    // take it.
    fake.messageBoxAnswers.clear();
    EXPECT_EQ(fake.messageBoxes.size(), c.boxes);
    EXPECT_FALSE(fake.IsWindowOpen(ui::kProgressWindow));
    EXPECT_EQ(Status(), texts.MsgCanceled);
    EXPECT_EQ(ReadWholeFile(Archive()), "old");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
  }
}

// A version file that trickles is given up after the speed window, and said so.
TEST_F(UpdateJob, ATricklingVersionFileIsToldAsTooSlow) {
  // 1000 bytes are announced but only a few arrive, then the body trickles, so the speed window
  // ends the query.
  ScriptedServer server({{kInfoPath, Reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n*-2.", "1", false, 90)}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(server.Url(kInfoPath), server.Url(kArchivePath)), ui::JobOutcome::Failure(session.catalogue.MsgServerTooSlow));
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            kSpeedWindowMs + 800);
  EXPECT_TRUE(fake.messageBoxes.empty());
  EXPECT_EQ(Status(), session.catalogue.MsgServerTooSlow);
}

}  // namespace
