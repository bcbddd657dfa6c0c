// The settings file on disk: last-folder memory, the language choice, write protection and the atomic rewrite.
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message_catalogue.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_settings_dir.h"

namespace app {
namespace {

// The file after the first start with English chosen: 88 bytes.
const std::string kEnglishChosen =
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 0\r\n"
    "[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n";

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() { state = MakeAppState(dir.Path(), "/tmp"); }

  // The names in the directory other than the settings file.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      if (entry.path().filename() != "prefs.lng") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  ~SettingsFileTest() override {
    if (m_pipe >= 0) ::close(m_pipe);
  }

  fake::TempSettingsDir dir;
  AppState state;
  int m_pipe = -1;  // the writing end a pipe test holds open
};

TEST_F(SettingsFileTest, DefaultContentIsExact) {
  EXPECT_EQ(kDefaultSettings.size(), 82u);
  EXPECT_EQ(std::string(kDefaultSettings), fake::kDefaultSettings);
  ASSERT_TRUE(CreateDefaultSettings(dir.SettingsPath()));
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
}

TEST_F(SettingsFileTest, ChoosingEnglishGivesThe88ByteFile) {
  dir.WriteSettings(fake::kDefaultSettings);
  EXPECT_TRUE(StoreLanguageChoice(state, kEnglish));
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen);
  EXPECT_EQ(kEnglishChosen.size(), 88u);
}

TEST_F(SettingsFileTest, LastFoldersInsertedThenReplacedInPlace) {
  dir.WriteSettings(kEnglishChosen);
  const std::string head = kEnglishChosen;
  struct Step {
    std::string path;
    FolderKind kind;
    std::string folder;
    std::string file;
  };
  const Step steps[] = {
      {"C:\\Texts\\letter.txt", kTextFolder, "C:\\Texts\\", head + "LASTDIRTXT = C:\\Texts\\\r\n"},
      {"/home/ann/pictures/a.png", kPngFolder, "/home/ann/pictures/",
       head + "LASTDIRTXT = C:\\Texts\\\r\nLASTDIRPNG = /home/ann/pictures/\r\n"},
      {"/srv/notes/b.txt", kTextFolder, "/srv/notes/",
       head + "LASTDIRTXT = /srv/notes/\r\nLASTDIRPNG = /home/ann/pictures/\r\n"},
      {"no-separator.txt", kTextFolder, "", head + "LASTDIRTXT = \r\nLASTDIRPNG = /home/ann/pictures/\r\n"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(StoreLastFolder(state, step.path, step.kind), CloseResult::Written);
    EXPECT_EQ(state.CurrentFolder, step.folder);
    EXPECT_EQ(dir.ReadSettings(), step.file) << step.path;
  }
  EXPECT_EQ(ReadLastFolder(state, kPngFolder), "/home/ann/pictures/");
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "");
}

TEST_F(SettingsFileTest, FolderWithoutStoredValueReadsEmpty) {
  dir.WriteSettings(fake::kDefaultSettings);
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "");
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);  // reading never rewrites
}

TEST_F(SettingsFileTest, Utf8FileKeepsItsMarkAndRoundTripsPaths) {
  dir.WriteSettings("\xEF\xBB\xBF[English]\nLNG=1\n");
  const std::string folder = "/home/jos\xC3\xA9/";
  StoreLastFolder(state, folder + "x.txt", kTextFolder);
  EXPECT_EQ(dir.ReadSettings(),
            "\xEF\xBB\xBF\r\n[English]\r\nLNG = 1\r\n[LASTDIR]\r\nLASTDIRTXT = /home/jos\xC3\x83\xC2\xA9/\r\n");
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), folder);
}

#ifdef __linux__
// Reading the last folder or the language choice opens the file once, for
// reading: no open for writing that a file watcher, a backup tool or a
// read-only mount would see. A store opens it for changing.
TEST_F(SettingsFileTest, ReadersOpenTheFileForReadingOnly) {
  dir.WriteSettings(kEnglishChosen);
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.SettingsPath().c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);
  struct Opens {
    int opens = 0;
    int writerCloses = 0;
  };
  const auto opensSinceLastAsked = [watch] {
    Opens seen;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++seen.opens;
        if (event->mask & IN_CLOSE_WRITE) ++seen.writerCloses;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return seen;
  };
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "");
  const Opens read = opensSinceLastAsked();
  EXPECT_EQ(read.opens, 1);
  EXPECT_EQ(read.writerCloses, 0);
  SettingsFile settings;
  ASSERT_TRUE(settings.Open(dir.SettingsPath(), OpenFor::Reading));
  settings.SelectGroup(kLastDirGroup);
  settings.WriteSetting(kLastDirTextKey, "/new/");
  EXPECT_EQ(settings.Close(), CloseResult::Lost);  // a reader's change is dropped
  EXPECT_EQ(opensSinceLastAsked().writerCloses, 0);
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen);
  ::close(watch);
}
#endif

TEST_F(SettingsFileTest, ReadOnlyFileIsNeverChanged) {
  dir.WriteSettings(fake::kDefaultSettings);
  dir.MakeSettingsReadOnly();  // no write bit: holds for root too
  EXPECT_EQ(StoreLastFolder(state, "/data/a.txt", kTextFolder), CloseResult::Lost);
  EXPECT_EQ(state.CurrentFolder, "/data/");
  EXPECT_FALSE(StoreLanguageChoice(state, kDeutsch));
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "");
}

TEST_F(SettingsFileTest, FileDeletedWhileRunning) {
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "");
  EXPECT_TRUE(StrayFiles().empty());  // reading creates nothing
  StoreLastFolder(state, "/x/y.png", kPngFolder);
  EXPECT_EQ(dir.ReadSettings(), "[LASTDIR]\r\nLASTDIRPNG = /x/\r\n");
}

TEST_F(SettingsFileTest, FailedRewriteLeavesTheOldFile) {
  dir.WriteSettings(kEnglishChosen);
  SettingsFile settings([](int fd, std::string_view content) {
    sysio::WriteAll(fd, content.substr(0, 10));  // a short write, then the disk is full
    return false;
  });
  ASSERT_TRUE(settings.Open(dir.SettingsPath()));
  settings.SelectGroup(kLastDirGroup);
  settings.WriteSetting(kLastDirTextKey, "/new/");
  EXPECT_EQ(settings.Close(), CloseResult::Failed);
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen);
  EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, CloseReportsWhatHappened) {
  SettingsFile settings;
  EXPECT_EQ(settings.Close(), CloseResult::Unchanged);  // never opened
  dir.WriteSettings(kEnglishChosen);
  ASSERT_TRUE(settings.Open(dir.SettingsPath()));
  EXPECT_EQ(settings.Close(), CloseResult::Unchanged);  // nothing written
  ASSERT_TRUE(settings.Open(dir.SettingsPath()));
  settings.SelectGroup("English");
  settings.WriteSetting("LNG", "1");  // same value: still a rewrite
  EXPECT_EQ(settings.Close(), CloseResult::Written);
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen);
}

TEST_F(SettingsFileTest, DestructorWritesPendingChanges) {
  {
    SettingsFile settings;
    EXPECT_FALSE(settings.Open(dir.SettingsPath()));
    settings.SelectGroup("English");
    settings.WriteSetting("LNG", "1");
  }
  EXPECT_EQ(dir.ReadSettings(), "[English]\r\nLNG = 1\r\n");
}

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFile) {
  std::filesystem::create_directory(dir.SettingsPath());
  SettingsFile settings;
  EXPECT_FALSE(settings.Open(dir.SettingsPath()));
  EXPECT_EQ(settings.ReadStatus().code(), EISDIR);
  EXPECT_EQ(CreateDefaultSettings(dir.SettingsPath()).code(), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(dir.SettingsPath()));
  std::filesystem::remove(dir.SettingsPath());
}


// One byte over the bound, the user's file is kept byte for byte whatever
// is asked of it: it reads as the defaults and takes no write.
TEST_F(SettingsFileTest, FileOverTheSizeBoundIsKeptAndNotRead) {
  const std::string head = kEnglishChosen + "LASTDIRTXT = /from/the/big/file/\r\n; ";
  const std::string atBound = head + std::string(kMaxSettingsBytes - head.size(), 'c');
  dir.WriteSettings(atBound);
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "/from/the/big/file/");
  const std::string overBound = atBound + "c";
  dir.WriteSettings(overBound);

  SettingsFile settings;
  ASSERT_TRUE(settings.Open(dir.SettingsPath()));
  EXPECT_TRUE(settings.TooLarge());
  EXPECT_TRUE(settings.SelectGroup("English"));
  EXPECT_EQ(settings.ReadSetting(kLanguageKey, ""), "0") << "the defaults, not the file";
  settings.WriteSetting(kLanguageKey, "1");
  EXPECT_EQ(settings.Close(), CloseResult::Lost);

  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "");
  EXPECT_EQ(StoreLastFolder(state, "/data/a.txt", kTextFolder), CloseResult::Lost);
  EXPECT_EQ(ReadLastFolder(state, kPngFolder), "");
  EXPECT_FALSE(StoreLanguageChoice(state, kEnglish));
  EXPECT_EQ(CreateDefaultSettings(dir.SettingsPath()).code(), EFBIG);
  EXPECT_EQ(dir.ReadSettings(), overBound);
  EXPECT_TRUE(StrayFiles().empty());
}

// A file near the bound is rewritten only while the result stays readable:
// a folder that would take it over is refused (the file kept byte for byte,
// the folder held for this run), a change that fits is made.
TEST_F(SettingsFileTest, RewriteNeverTakesTheFileOverTheBound) {
  const auto fileOf = [](std::size_t size) {
    const std::string head = kEnglishChosen + "; ";
    return head + std::string(size - head.size() - 2, 'c') + "\r\n";
  };
  struct Case {
    std::size_t size;
    std::string folder;
    CloseResult result;
  };
  const Case cases[] = {
      {65'530, "/a/", CloseResult::TooLarge},
      {65'500, "/a/", CloseResult::Written},
      {65'500, "/" + std::string(40, 'f') + "/", CloseResult::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + c.folder);
    dir.WriteSettings(fileOf(c.size));
    EXPECT_EQ(StoreLastFolder(state, c.folder + "x.txt", kTextFolder), c.result);
    EXPECT_EQ(state.CurrentFolder, c.folder);
    if (c.result == CloseResult::TooLarge) {
      EXPECT_EQ(dir.ReadSettings(), fileOf(c.size));
    } else {
      EXPECT_EQ(ReadLastFolder(state, kTextFolder), c.folder);
    }
    EXPECT_LE(dir.ReadSettings().size(), kMaxSettingsBytes);
    EXPECT_TRUE(StrayFiles().empty());
  }
  dir.WriteSettings(fileOf(65'530));
  EXPECT_TRUE(StoreLanguageChoice(state, kDeutsch));  // "LNG = 0" to "LNG = 1": the same size
  EXPECT_EQ(dir.ReadSettings().size(), 65'530u);
}

// A hard-linked settings file is written in place, so that every name sees
// the change; a link that leads nowhere is never replaced by a file.
TEST_F(SettingsFileTest, LinksAreKeptAsTheOutputRulesSay) {
  dir.WriteSettings(kEnglishChosen);
  std::filesystem::create_hard_link(dir.SettingsPath(), dir.File("second-name"));
  EXPECT_EQ(StoreLastFolder(state, "/data/a.txt", kTextFolder), CloseResult::Written);
  EXPECT_EQ(fake::ReadWholeFile(dir.File("second-name")), kEnglishChosen + "LASTDIRTXT = /data/\r\n");
  std::filesystem::remove(dir.SettingsPath());
  std::filesystem::remove(dir.File("second-name"));

  if (!fake::MakeSymlink(dir.File("nowhere"), dir.SettingsPath())) GTEST_SKIP() << fake::kNoSymlinks;
  EXPECT_EQ(StoreLastFolder(state, "/data/a.txt", kTextFolder), CloseResult::Lost);
  EXPECT_FALSE(StoreLanguageChoice(state, kEnglish));
  EXPECT_EQ(CreateDefaultSettings(dir.SettingsPath()).code(), ENOENT);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.SettingsPath()));
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
}

TEST_F(SettingsFileTest, ZeroByteEndsAValue) {
  dir.WriteSettings(std::string("[LASTDIR]\r\nLASTDIRTXT = /ok/\0/hidden/\r\n", 39));
  EXPECT_EQ(ReadLastFolder(state, kTextFolder), "/ok/");
}

#ifdef _WIN32

// Windows has no user numbers to give a file away with, no named pipes in
// its folders, and under Wine no symbolic links.
TEST_F(SettingsFileTest, LinkToAnotherUsersFileOrAPipeIsReadButNeverRewritten) {
  GTEST_SKIP() << "no pipes, file owners or (under Wine) links to make on Windows";
}

TEST_F(SettingsFileTest, PipeOverTheSizeBoundIsKept) {
  GTEST_SKIP() << "no named pipes on Windows; FileOverTheSizeBoundIsKeptAndNotRead shows the bound";
}

#else

// A file that is another's, or no file at all, is read and never rewritten,
// whether it was readable or not.
TEST_F(SettingsFileTest, LinkToAnotherUsersFileOrAPipeIsReadButNeverRewritten) {
  const std::string content = kEnglishChosen + "LASTDIRTXT = /theirs/\r\n";
  struct Case {
    const char* name;
    bool needsRoot;
    std::function<void()> make;
  };
  const std::string target = dir.File("target");
  const Case cases[] = {
      {"link to another user's file", true,
       [&] {
         fake::WriteWholeFile(target, content);
         ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
         std::filesystem::create_symlink(target, dir.SettingsPath());
       }},
      {"pipe holding settings", false,
       [&] {
         ASSERT_EQ(::mkfifo(dir.SettingsPath().c_str(), 0600), 0);
         // Opened for reading and writing, the pipe holds the bytes for the reader.
         m_pipe = ::open(dir.SettingsPath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         ASSERT_EQ(::write(m_pipe, content.data(), content.size()), static_cast<ssize_t>(content.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) continue;
    c.make();
    EXPECT_EQ(ReadLastFolder(state, kTextFolder), "/theirs/");
    StoreLastFolder(state, "/mine/x.txt", kTextFolder);
    EXPECT_FALSE(StoreLanguageChoice(state, kDeutsch));
    EXPECT_FALSE(CreateDefaultSettings(dir.SettingsPath()));
    const std::filesystem::file_status kind = std::filesystem::symlink_status(dir.SettingsPath());
    EXPECT_NE(kind.type(), std::filesystem::file_type::regular);
    if (c.needsRoot) {
      EXPECT_EQ(fake::ReadWholeFile(target), content);
    }
    EXPECT_TRUE(StrayFiles().empty() || StrayFiles() == std::vector<std::string>{"target"});
    std::filesystem::remove(dir.SettingsPath());
    if (m_pipe >= 0) ::close(m_pipe);
    m_pipe = -1;
  }
}

TEST_F(SettingsFileTest, PipeOverTheSizeBoundIsKept) {
  ASSERT_EQ(::mkfifo(dir.SettingsPath().c_str(), 0600), 0);
  m_pipe = ::open(dir.SettingsPath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(::fcntl(m_pipe, F_SETPIPE_SZ, 4 * kMaxSettingsBytes), static_cast<int>(2 * kMaxSettingsBytes));
  const std::string endless(2 * kMaxSettingsBytes, '\n');
  ASSERT_EQ(::write(m_pipe, endless.data(), endless.size()), static_cast<ssize_t>(endless.size()));
  SettingsFile settings;
  EXPECT_TRUE(settings.Open(dir.SettingsPath()));
  EXPECT_TRUE(settings.TooLarge());
  EXPECT_EQ(CreateDefaultSettings(dir.SettingsPath()).code(), EEXIST);
  ::close(m_pipe);
  m_pipe = -1;
}

// A user who may write a shared settings file of another user (root's, mode
// 0666) changes its content, never its owner: it is written in place.
TEST_F(SettingsFileTest, SharedFileOfAnotherUserKeepsItsOwner) {
  const std::optional<fake::OtherUser> nobody = fake::Nobody();
  if (!nobody) GTEST_SKIP() << fake::kNoOtherUser;
  dir.WriteSettings(kEnglishChosen);
  std::filesystem::permissions(dir.SettingsPath(), std::filesystem::perms(0666));
  std::filesystem::permissions(dir.Root(), std::filesystem::perms::all);
  struct stat before {};
  ASSERT_EQ(::stat(dir.SettingsPath().c_str(), &before), 0);
  const int result = fake::RunAs(*nobody, [&] {
    return static_cast<int>(StoreLastFolder(state, "/theirs/a.txt", kTextFolder));
  });
  EXPECT_EQ(result, static_cast<int>(CloseResult::Written));
  struct stat after {};
  ASSERT_EQ(::stat(dir.SettingsPath().c_str(), &after), 0);
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen + "LASTDIRTXT = /theirs/\r\n");
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_TRUE(StrayFiles().empty());
}

#endif

}  // namespace
}  // namespace app
