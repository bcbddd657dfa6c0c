// The update job and the HTTP client against a real nginx on a loopback port, serving files of the test's own or a folder published by tools/publish-update.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/session_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_fixture.h"
#include "tests/update/signing_fixture.h"
#include "ui/session.h"
#include "ui/status_line.h"
#include "jobs/check_for_update.h"
#include "resources/version.h"
#include "update/http_client.h"
#include "update/signature.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/run_program.h"
#include "tests/update/deb_fixture.h"
#include "tests/update/nginx_server.h"
#endif

namespace {

using fake::ReadWholeFile;
using fake::TempDir;

constexpr const char* kInfoPath = "/fr/downloads/letterloom.txt";
constexpr const char* kZipPath = "/fr/downloads/letterloom.zip";
constexpr const char* kDebPath = "/fr/downloads/letterloom_amd64.deb";
// The archive this platform's program downloads.
#ifdef _WIN32
constexpr const char* kArchivePath = kZipPath;
#else
constexpr const char* kArchivePath = kDebPath;
#endif

// The update server as the maker runs it: a folder laid out by tools/publish-update,
// served by nginx, offering version 2.1 at its root and the program's own version under
// /same, both with the same archives.
#ifdef _WIN32

// A Windows program cannot start nginx as its child: ctest's fixture update_server
// (tests/update/nginx_fixture.sh) publishes the folder, serves it and writes its port.
class PublishedUpdate {
 public:
  PublishedUpdate() {
#ifdef LETTERLOOM_UPDATE_ROAD_DIR
    const std::string dir = LETTERLOOM_UPDATE_ROAD_DIR;
    const std::string port = ReadWholeFile(dir + "/port");
    m_archive = ReadWholeFile(dir + "/www/fr/downloads/letterloom.zip");
    m_root = dir + "/www";
    // The throw-away key the fixture signed with.
    const std::optional<update::PublicKey> key = update::ParsePublicKey(ReadWholeFile(dir + "/update.pub"));
    if (key) m_key = *key;
    if (port.empty() || m_archive.empty() || !key) {
      m_error = "no update server in " + dir + ": ctest starts one (fixture update_server)";
    }
    m_base = "http://127.0.0.1:" + port.substr(0, port.find_first_of("\r\n"));
#else
    m_error = "this build has no update server fixture";
#endif
  }

  const std::string& error() const { return m_error; }
  std::string Url(const std::string& path) const { return m_base + path; }
  // The archive as the server offers it.
  const std::string& Archive() const { return m_archive; }
  // The public half of the key the archives are signed with.
  const update::PublicKey& Key() const { return m_key; }
  // The folder the server serves.
  const std::string& Root() const { return m_root; }

 private:
  std::string m_base;
  std::string m_archive;
  std::string m_root;
  update::PublicKey m_key;
  std::string m_error;
};

#else

// The release archive tools/build-windows writes, for when it was built.
std::string ReleaseZip() {
  std::string version = resources::kVersionText;
  for (char& c : version) c = c == ' ' ? '-' : c;
  return std::string(LETTERLOOM_TEST_SOURCE_DIR) + "/../build-windows/dist/letterloom-" + version + "-win64.zip";
}

// Runs tools/publish-update with `args`: its exit code; what it wrote to standard error goes
// to `errors`.
int PublishUpdate(const std::vector<std::string>& args, const std::string& errors) {
  fake::ProgramStreams streams;
  streams.output = errors;
  streams.errors = errors;
  return fake::RunProgram(std::string(LETTERLOOM_TEST_SOURCE_DIR) + "/../tools/publish-update", args, streams)
      .exitCode;
}

// The Debian package tools/package writes, for when it was built; empty when there is none
// or more than one.
std::string PackagedDeb() {
  const std::filesystem::path dist = std::string(LETTERLOOM_TEST_SOURCE_DIR) + "/../build/dist";
  std::string found;
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dist, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("letterloom_", 0) == 0 && name.size() > 10 && name.substr(name.size() - 10) == "_amd64.deb") {
      found = entry.path().string();
      ++count;
    }
  }
  return count == 1 ? found : std::string();
}

// Publishes the release zip and the package of tools/package when they were built, else a
// small zip and a small package made here with dpkg-deb, and serves them.
class PublishedUpdate {
 public:
  PublishedUpdate() {
    std::string zip = ReleaseZip();
    if (!std::filesystem::exists(zip)) {
      zip = m_dir.File("small.zip");
      fake::WriteWholeFile(zip, fake::UpdateArchive());
    }
    std::string deb = PackagedDeb();
    if (deb.empty()) {
      deb = testing_update::BuildDebianPackage(m_dir, "2.1-1", "xz", m_error);
      if (deb.empty()) return;
    }
    m_zip = ReadWholeFile(zip);
    m_deb = ReadWholeFile(deb);
    m_root = m_dir.Path() + "www";
    // A throw-away key pair, made as the maker makes one; without --version it publishes
    // the project's own version.
    const std::string secret = m_dir.File("update.secret");
    const std::string key = m_dir.File("update.pub");
    if (!Publish({"--new-key", secret, key}) ||
        !Publish({"--key", secret, "--version", "2.1", "--zip", zip, "--deb", deb, m_root}) ||
        !Publish({"--key", secret, "--zip", zip, "--deb", deb, m_root + "/same"})) {
      return;
    }
    const std::optional<update::PublicKey> parsed = update::ParsePublicKey(ReadWholeFile(key));
    if (!parsed) {
      m_error = "publish-update --new-key wrote no public key";
      return;
    }
    m_key = *parsed;
    m_server = std::make_unique<testing_update::NginxServer>(m_root);
    m_error = m_server->error();
  }

  const std::string& error() const { return m_error; }
  std::string Url(const std::string& path) const { return m_server->Url(path); }
  // This platform's archive as the maker gave it to tools/publish-update.
  const std::string& Archive() const { return m_deb; }
  const std::string& Zip() const { return m_zip; }
  // The public half of the key the archives are signed with.
  const update::PublicKey& Key() const { return m_key; }
  // The folder the server serves.
  const std::string& Root() const { return m_root; }

 private:
  bool Publish(const std::vector<std::string>& args) {
    const std::string errors = m_dir.File("publish.log");
    if (PublishUpdate(args, errors) == 0) return true;
    m_error = "publish-update failed: " + ReadWholeFile(errors);
    return false;
  }

  TempDir m_dir;
  std::unique_ptr<testing_update::NginxServer> m_server;
  std::string m_zip;
  std::string m_deb;
  std::string m_root;
  update::PublicKey m_key;
  std::string m_error = "not published";
};

#endif

// The update job against one `Server` (error(), Url(path)) shared by the suite, which the
// suite's SetUpTestSuite starts, with the suite's signing `key` for the program's own; a fresh
// folder with a status line for each test.
template <typename Server>
class UpdateJobTest : public testing::Test {
 protected:
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    ASSERT_TRUE(server->error().empty()) << server->error();
    fake::OpenStatusLineOnly(session, dir.Path());
  }

  void RunJob(const std::string& infoPath, const std::string& archivePath, bool yes) {
    session.state.UpdateInfoUrl = server->Url(infoPath);
    session.state.UpdateArchiveUrl = server->Url(archivePath);
    if (yes) fake.messageBoxAnswers.push_back(platform::kAnswerYes);
    jobs::CheckForUpdate(session, update::Limits{}, key);
    fake.FlushPosted();
  }

  static inline std::unique_ptr<Server> server;
  static inline update::PublicKey key;
  TempDir dir;
  fake::FakePlatform fake;
  ui::Session session{fake};
};

class PublishedRoad : public UpdateJobTest<PublishedUpdate> {
 protected:
  static void SetUpTestSuite() {
    server = std::make_unique<PublishedUpdate>();
    key = server->Key();
  }

  // The job with the server's folder `under` as the maker's download folder.
  void RunJobUnder(const std::string& under, bool yes) { RunJob(under + kInfoPath, under + kArchivePath, yes); }
};

TEST_F(PublishedRoad, NewerVersionIsDownloadedWholeOverAnOldArchive) {
  fake::WriteWholeFile(dir.File(jobs::kUpdateArchiveName), "an older download");
  RunJobUnder("", true);
  ASSERT_EQ(fake.messageBoxes.size(), 2u);
  EXPECT_EQ(fake.messageBoxes[0].text,
            "Version 2.1" + session.catalogue.MsgUpdateOnline + session.catalogue.MsgWhatsNew);
  EXPECT_EQ(fake.messageBoxes[1].text, session.catalogue.MsgUpdateSaved + dir.Path());
  EXPECT_TRUE(ReadWholeFile(dir.File(jobs::kUpdateArchiveName)) == server->Archive())
      << "the downloaded archive differs from the published one";
  EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
}

// This platform's archive that is whole and sound but not the one published.
std::string AnotherArchive() {
#ifdef _WIN32
  return fake::UpdateArchive();
#else
  return testing_update::SmallDebianPackage();
#endif
}

// What the program refuses lies on the maker's server beside what it published: each time
// the earlier download stays as it was and the box says the download is not the maker's.
TEST_F(PublishedRoad, OnlyAnArchiveSignedWithTheCarriedKeyIsKept) {
  const std::string archive = ReadWholeFile(server->Root() + kArchivePath);
  const std::string signature = ReadWholeFile(server->Root() + kArchivePath + ".sig");
  ASSERT_EQ(signature.size(), update::kSignatureBytes) << "publish-update signed nothing";
  const testing_update::TestSigner other;
  struct Case {
    const char* name;
    std::string archive;
    bool withSignature;
    std::string signature;
  };
  const Case cases[] = {
      {"another whole archive, the published signature kept", AnotherArchive(), true, signature},
      {"a signature made with another key", archive, true, other.Sign(archive)},
      {"no signature", archive, false, ""},
      {"the signature cut short", archive, true, signature.substr(0, update::kSignatureBytes - 1)},
  };
  int folder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string under = "/refused-" + std::to_string(++folder);
    std::filesystem::create_directories(std::filesystem::path(server->Root() + under + kArchivePath).parent_path());
    fake::WriteWholeFile(server->Root() + under + kArchivePath, c.archive);
    if (c.withSignature) fake::WriteWholeFile(server->Root() + under + kArchivePath + ".sig", c.signature);
    fake::WriteWholeFile(dir.File(jobs::kUpdateArchiveName), "an older download");
    fake.messageBoxes.clear();
    RunJob(kInfoPath, under + kArchivePath, true);
    ASSERT_EQ(fake.messageBoxes.size(), 2u);
    EXPECT_EQ(fake.messageBoxes[1].title, session.catalogue.MsgError);
    EXPECT_EQ(fake.messageBoxes[1].text,
              session.catalogue.MsgUpdateMissing + "\n" + session.catalogue.MsgNotSignedByMaker);
    EXPECT_EQ(ReadWholeFile(dir.File(jobs::kUpdateArchiveName)), "an older download");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{jobs::kUpdateArchiveName});
  }
}

// publish-update's default version is the one the program compares with its own.
TEST_F(PublishedRoad, OwnVersionIsUpToDateAndNothingIsDownloaded) {
  RunJobUnder("/same", true);
  EXPECT_TRUE(fake.messageBoxes.empty());
  EXPECT_EQ(fake.GetGadgetText(ui::kStatusLine), session.catalogue.MsgUpToDate);
  EXPECT_TRUE(dir.Entries().empty());
}

#ifndef _WIN32

// Both archives lie beside the version file; an archive not given again is removed with the
// new version, so that no program takes an earlier one for it; the form of earlier callers
// (the zip after the folder) still works.
TEST(PublishUpdate, LaysOutBothArchivesAndRemovesOneNotGivenAgain) {
  TempDir dir;
  const std::string zip = dir.File("update.zip");
  fake::WriteWholeFile(zip, fake::UpdateArchive());
  std::string error;
  const std::string deb = testing_update::BuildDebianPackage(dir, "2.1-1", "xz", error);
  ASSERT_FALSE(deb.empty()) << error;
  const std::string www = dir.File("www");
  const std::string downloads = www + "/fr/downloads/";
  ASSERT_EQ(PublishUpdate({"--unsigned", "--version", "2.1", "--zip", zip, "--deb", deb, www}, dir.File("log")), 0)
      << ReadWholeFile(dir.File("log"));
  EXPECT_EQ(ReadWholeFile(downloads + "letterloom.txt"), "Letterloom\n*-2.1-*\n");
  EXPECT_TRUE(ReadWholeFile(downloads + "letterloom.zip") == ReadWholeFile(zip));
  EXPECT_TRUE(ReadWholeFile(downloads + "letterloom_amd64.deb") == ReadWholeFile(deb));

  ASSERT_EQ(PublishUpdate({"--unsigned", "--version", "2.2", www, zip}, dir.File("log")), 0)
      << ReadWholeFile(dir.File("log"));
  EXPECT_EQ(ReadWholeFile(downloads + "letterloom.txt"), "Letterloom\n*-2.2-*\n");
  if (PackagedDeb().empty()) {
    // Nothing for Linux at 2.2: the 2.1 package must not be offered as 2.2.
    EXPECT_FALSE(std::filesystem::exists(downloads + "letterloom_amd64.deb"));
  }
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names.count("letterloom.zip"), 1u);
  EXPECT_EQ(names.size(), PackagedDeb().empty() ? 2u : 3u) << "no temporary file is left";
}

// The mode bits of the file at path.
unsigned ModeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every archive laid out has its signature beside it, made with the key --new-key made; the
// version file has none. The secret half is its owner's alone from the start and never
// overwritten.
TEST(PublishUpdate, SignsEveryArchiveWithAKeyPairItMade) {
  TempDir dir;
  const std::string secret = dir.File("update.secret");
  const std::string pub = dir.File("update.pub");
  ASSERT_EQ(PublishUpdate({"--new-key", secret, pub}, dir.File("log")), 0) << ReadWholeFile(dir.File("log"));
  EXPECT_EQ(ModeOf(secret), 0600u);
  const std::string secretText = ReadWholeFile(secret);
  EXPECT_NE(PublishUpdate({"--new-key", secret, dir.File("again.pub")}, dir.File("log")), 0);
  EXPECT_EQ(ReadWholeFile(secret), secretText) << "a secret key was overwritten";
  const std::optional<update::PublicKey> key = update::ParsePublicKey(ReadWholeFile(pub));
  ASSERT_TRUE(key) << ReadWholeFile(pub);

  const std::string zip = dir.File("update.zip");
  fake::WriteWholeFile(zip, fake::UpdateArchive());
  std::string error;
  const std::string deb = testing_update::BuildDebianPackage(dir, "2.1-1", "xz", error);
  ASSERT_FALSE(deb.empty()) << error;
  const std::string www = dir.File("www");
  ASSERT_EQ(PublishUpdate({"--key", secret, "--version", "2.1", "--zip", zip, "--deb", deb, www}, dir.File("log")), 0)
      << ReadWholeFile(dir.File("log"));
  const std::string downloads = www + "/fr/downloads/";
  for (const char* name : {"letterloom.zip", "letterloom_amd64.deb"}) {
    SCOPED_TRACE(name);
    const std::string archive = ReadWholeFile(downloads + name);
    const std::string signature = ReadWholeFile(downloads + name + ".sig");
    EXPECT_EQ(update::SignatureVerdictName(update::VerifySignature(*key, signature, archive.size(),
                                                                   update::ReadFromMemory(archive))),
              std::string("Valid"));
  }
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"letterloom.txt", "letterloom.zip", "letterloom.zip.sig",
                                          "letterloom_amd64.deb", "letterloom_amd64.deb.sig"}));
}

// Nothing is published without the maker's key, unless the caller asks for an unsigned server;
// a secret half that others may read, or a key pair made where Git would commit its secret
// half, is refused.
TEST(PublishUpdate, RefusesToPublishWithoutASecretKeyKeptPrivate) {
  TempDir dir;
  const std::string zip = dir.File("update.zip");
  fake::WriteWholeFile(zip, fake::UpdateArchive());
  const std::string secret = dir.File("update.secret");
  ASSERT_EQ(PublishUpdate({"--new-key", secret, dir.File("update.pub")}, dir.File("log")), 0)
      << ReadWholeFile(dir.File("log"));
  const std::string open = dir.File("open.secret");
  fake::WriteWholeFile(open, ReadWholeFile(secret));
  ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
  const std::string notAKey = dir.File("not-a-key");
  fake::WriteWholeFile(notAKey, "a text\n");
  ASSERT_EQ(::chmod(notAKey.c_str(), 0600), 0);
  const std::string www = dir.File("www");
  const std::pair<const char*, std::vector<std::string>> refused[] = {
      {"no key", {"--zip", zip, www}},
      {"a secret key that others may read", {"--key", open, "--zip", zip, www}},
      {"a file that holds no key", {"--key", notAKey, "--zip", zip, www}},
      {"a missing key", {"--key", dir.File("missing.secret"), "--zip", zip, www}},
      {"a key and --unsigned", {"--key", secret, "--unsigned", "--zip", zip, www}},
  };
  for (const auto& [name, args] : refused) {
    SCOPED_TRACE(name);
    EXPECT_NE(PublishUpdate(args, dir.File("log")), 0);
    EXPECT_FALSE(std::filesystem::exists(www)) << ReadWholeFile(dir.File("log"));
  }
  // In a Git working tree that does not ignore it, a secret key would be committed.
  const std::string repository = dir.File("repository");
  fake::ProgramStreams quiet;
  quiet.output = dir.File("git.log");
  quiet.errors = quiet.output;
  ASSERT_EQ(fake::RunProgram("/usr/bin/git", {"init", "-q", repository}, quiet).exitCode, 0)
      << ReadWholeFile(quiet.output);
  EXPECT_NE(PublishUpdate({"--new-key", repository + "/update.secret", dir.File("other.pub")}, dir.File("log")), 0);
  EXPECT_FALSE(std::filesystem::exists(repository + "/update.secret"));
  // --unsigned lays the archive out with no signature beside it.
  ASSERT_EQ(PublishUpdate({"--unsigned", "--zip", zip, www}, dir.File("log")), 0) << ReadWholeFile(dir.File("log"));
  EXPECT_TRUE(std::filesystem::exists(www + "/fr/downloads/letterloom.zip"));
  EXPECT_FALSE(std::filesystem::exists(www + "/fr/downloads/letterloom.zip.sig"));
}

// A zip archive as streaming writers make it: sizes and checksums after the data (flag bit 3).
std::string ZipWithSizesAfterTheData() {
  std::string zip = fake::UpdateArchive();
  for (const char* header : {"PK\x03\x04", "PK\x01\x02"}) {
    const std::size_t flagsAt = std::string_view(header) == "PK\x03\x04" ? 6 : 8;
    for (std::size_t at = zip.find(header); at != std::string::npos; at = zip.find(header, at + 4)) {
      zip[at + flagsAt] = static_cast<char>(zip[at + flagsAt] | 8);
    }
  }
  return zip;
}

// Nothing is published that the program would read as no version, or whose archive it
// would refuse (it keeps only a whole archive that libzip finds consistent).
TEST(PublishUpdate, RefusesWhatTheProgramWouldNotTake) {
  const std::string zip = fake::UpdateArchive();
  struct Case {
    const char* name;
    std::string version;
    std::string archive;
  };
  const Case cases[] = {
      {"an empty version", "", zip},
      {"a version holding the end marker", "2.1-*", zip},
      {"a version over two lines", "2.1\n2.2", zip},
      {"a text for an archive", "2.1", "Letterloom 2.1\n"},
      {"an archive cut short", "2.1", zip.substr(0, zip.size() / 2)},
      {"an archive with sizes after the data", "2.1", ZipWithSizesAfterTheData()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fake::WriteWholeFile(dir.File("update.zip"), c.archive);
    EXPECT_NE(PublishUpdate({"--unsigned", "--version", c.version, "--zip", dir.File("update.zip"), dir.File("www")},
                            dir.File("log")),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("www"))) << ReadWholeFile(dir.File("log"));
  }
  // A package the Linux program would refuse, or that dpkg-deb cannot read.
  TempDir dir;
  std::string error;
  const std::string deb = testing_update::BuildDebianPackage(dir, "2.1-1", "xz", error);
  ASSERT_FALSE(deb.empty()) << error;
  const std::string whole = ReadWholeFile(deb);
  const std::pair<const char*, std::string> packages[] = {
      {"a zip for a package", zip},
      {"a package cut short", whole.substr(0, whole.size() - 10)},
  };
  for (const auto& [name, bytes] : packages) {
    SCOPED_TRACE(name);
    fake::WriteWholeFile(dir.File("update.deb"), bytes);
    EXPECT_NE(PublishUpdate({"--unsigned", "--version", "2.1", "--deb", dir.File("update.deb"), dir.File("www")},
                            dir.File("log")),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("www"))) << ReadWholeFile(dir.File("log"));
  }
}

// nginx with files and redirects of the test's own, started by the test: the Linux build
// only (under Wine, update_http_client and jobs_check_for_update cover these answers with
// the loopback ScriptedServer).

using testing_update::NginxServer;

constexpr const char* kSameVersionPath = "/same/letterloom.txt";

// The Linux program's package, several pieces long.
std::string ArchiveBytes() { return testing_update::SmallDebianPackage(); }

class WithNginx : public UpdateJobTest<NginxServer> {
 protected:
  static void SetUpTestSuite() {
    const testing_update::TestSigner maker;
    key = maker.Key();
    server = std::make_unique<NginxServer>(std::map<std::string, std::string>{
        {kInfoPath, "Letterloom\n*-2.1-*\n"},
        {kSameVersionPath, std::string("*-") + resources::kVersionText + "-*"},
        {kArchivePath, ArchiveBytes()},
        {std::string(kArchivePath) + ".sig", maker.Sign(ArchiveBytes())},
    });
  }

  std::string Archive() const { return dir.Path() + jobs::kUpdateArchiveName; }
};

TEST_F(WithNginx, ServesTheVersionFileToOurRequest) {
  update::FetchResult result = update::FetchUrlText(server->Url(kInfoPath));
  EXPECT_EQ(result.error, update::HttpError::None) << update::HttpErrorName(result.error);
  EXPECT_EQ(result.body, "Letterloom\n*-2.1-*\n");
}

TEST_F(WithNginx, SameVersionIsUpToDate) {
  RunJob(kSameVersionPath, kArchivePath, false);
  EXPECT_TRUE(fake.messageBoxes.empty());
  EXPECT_EQ(fake.GetGadgetText(ui::kStatusLine), session.catalogue.MsgUpToDate);
}

// The server answered 404: that is no network failure.
TEST_F(WithNginx, MissingVersionFileHasItsOwnOutcome) {
  RunJob("/fr/downloads/nothing.txt", kArchivePath, false);
  EXPECT_TRUE(fake.messageBoxes.empty());
  EXPECT_EQ(fake.GetGadgetText(ui::kStatusLine), session.catalogue.MsgNoVersionFile);
}

TEST_F(WithNginx, DownloadsTheOfferedArchiveDirectlyOrThroughARedirect) {
  struct Case {
    const char* archivePath;
    bool saved;
  };
  const Case cases[] = {
      {kArchivePath, true},
      {"/old-archive", true},           // 302 with an absolute Location
      {"/old-archive-relative", true},  // 302 with a path
      {"/fr/downloads/missing.deb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archivePath);
    fake.messageBoxes.clear();
    std::filesystem::remove(Archive());
    RunJob(kInfoPath, c.archivePath, true);
    ASSERT_EQ(fake.messageBoxes.size(), 2u);
    EXPECT_EQ(fake.messageBoxes[0].text,
              "Version 2.1" + session.catalogue.MsgUpdateOnline + session.catalogue.MsgWhatsNew);
    if (c.saved) {
      EXPECT_EQ(fake.messageBoxes[1].text, session.catalogue.MsgUpdateSaved + dir.Path());
      EXPECT_TRUE(ReadWholeFile(Archive()) == ArchiveBytes()) << "the archive differs";
    } else {
      EXPECT_EQ(fake.messageBoxes[1].title, session.catalogue.MsgError);
      EXPECT_EQ(fake.messageBoxes[1].text,
                session.catalogue.MsgUpdateMissing + "\n" + session.catalogue.MsgServerRefused + " (HTTP 404)");
      EXPECT_FALSE(std::filesystem::exists(Archive()));
    }
    EXPECT_EQ(dir.Entries().size(), c.saved ? 1u : 0u);
    EXPECT_EQ(fake.GetGadgetText(ui::kStatusLine), "");
  }
}

#endif  // !_WIN32

}  // namespace
