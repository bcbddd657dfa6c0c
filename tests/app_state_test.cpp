// The program-wide state after start-up and the paths built from the two folders.
#include "app/app_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/message_catalogue.h"
#include "platform/fake/fake_platform.h"
#include "resources/version.h"

namespace app {
namespace {

// cwd and tmp are the inputs to MakeAppState; the other four are the paths expected from them.
struct FolderCase {
  const char* cwd;
  const char* tmp;
  const char* start;
  const char* settings;
  const char* temp;
  const char* scratch;
};

// Sets an environment variable for the life of the object (empty: removed).
class ScopedVariable {
 public:
  // An optional tells an unset variable apart from one set to a value, so the destructor can
  // restore either.
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    m_old = old ? std::optional<std::string>(old) : std::nullopt;
    Set(value);
  }
  // A variable that was unset is restored by removal, since Set takes an empty value as removal.
  ~ScopedVariable() { Set(m_old.value_or("")); }
  void Set(const std::string& value) const {
#ifdef _WIN32
    _putenv_s(m_name, value.c_str());  // "" removes it
#else
    // setenv with an empty value would leave the variable defined but empty, so empty is routed to
    // unsetenv instead.
    if (value.empty()) {
      unsetenv(m_name);
    } else {
      // The overwrite flag 1 replaces any value already there.
      setenv(m_name, value.c_str(), 1);
    }
#endif
  }

 private:
  // The pointer is kept as given, so the name must outlive the object; the tests pass literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

// A separator is added only when the folder lacks one; Windows adds a backslash even after forward
// slashes, and on POSIX a trailing backslash is not a separator, so "/odd\\" gains "/".
TEST(AppState, PathsGetOneTrailingSeparator) {
  const FolderCase cases[] = {
#ifdef _WIN32
      {"C:\\Users\\ann", "C:\\Users\\ann\\AppData\\Local\\Temp", "C:\\Users\\ann\\",
       "C:\\Users\\ann\\prefs.lng", "C:\\Users\\ann\\AppData\\Local\\Temp\\",
       "C:\\Users\\ann\\AppData\\Local\\Temp\\letterloomtemp.orvanto"},
      {"C:\\", "D:\\t\\", "C:\\", "C:\\prefs.lng", "D:\\t\\", "D:\\t\\letterloomtemp.orvanto"},
      {"C:/data/", "C:/t", "C:/data/", "C:/data/prefs.lng", "C:/t\\", "C:/t\\letterloomtemp.orvanto"},
#else
      {"/home/ann", "/tmp", "/home/ann/", "/home/ann/prefs.lng", "/tmp/", "/tmp/letterloomtemp.orvanto"},
      {"/", "/var/tmp/", "/", "/prefs.lng", "/var/tmp/", "/var/tmp/letterloomtemp.orvanto"},
      {"/data/", "/t", "/data/", "/data/prefs.lng", "/t/", "/t/letterloomtemp.orvanto"},
      {"/odd\\", "/t", "/odd\\/", "/odd\\/prefs.lng", "/t/", "/t/letterloomtemp.orvanto"},
#endif
  };
  for (const FolderCase& c : cases) {
    const AppState state = MakeAppState(c.cwd, c.tmp);
    EXPECT_EQ(state.StartDirectory, c.start);
    EXPECT_EQ(state.SettingsPath, c.settings);
    EXPECT_EQ(state.TempDirectory, c.temp);
    EXPECT_EQ(state.ScratchPath, c.scratch);
    EXPECT_EQ(state.CurrentFolder, c.start);
  }
}

TEST(AppState, StartValues) {
  const AppState state = MakeAppState("/w", "/tmp");
  EXPECT_EQ(state.VersionString, resources::kVersionText);
  // The URLs are built from UpdateHost rather than a fixed host; the check below ties that host to
  // the one the build was configured with.
  const std::string server = std::string("http://") + UpdateHost();
  EXPECT_EQ(state.UpdateInfoUrl, server + "/fr/downloads/letterloom.txt");
#ifdef _WIN32
  EXPECT_EQ(state.UpdateArchiveUrl, server + "/fr/downloads/letterloom.zip");
#else
  EXPECT_EQ(state.UpdateArchiveUrl, server + "/fr/downloads/letterloom_amd64.deb");  // the Linux package
#endif
  EXPECT_EQ(std::string(UpdateHost()), LETTERLOOM_CONFIGURED_UPDATE_HOST);  // the host the build was given
  EXPECT_EQ(state.TextToImageCaption, "TXT -> PNG");
  EXPECT_EQ(state.ImageToTextCaption, "PNG -> TXT");
  EXPECT_EQ(state.MainFont, (platform::FontSpec{"arial", 11, false}));
  EXPECT_EQ(state.SmallFont, (platform::FontSpec{"arial", 8, false}));
  EXPECT_EQ(state.InfoShown, 0);
  EXPECT_EQ(state.ContactsText, MakeContactsText());
  EXPECT_EQ(state.ChosenLanguage, "");
}

#ifdef _WIN32
// The user's temporary folder as GetTempPathW finds it: TMP first.
TEST(AppState, ProcessStateUsesTheUsersTemporaryFolder) {
  {
    // The block ends the override before the later calls, which then see the user's real folder.
    ScopedVariable tmp("TMP", "C:\\scratch\\area");
    EXPECT_EQ(MakeAppStateForProcess().ScratchPath, "C:\\scratch\\area\\letterloomtemp.orvanto");
  }
  // The real folder varies between machines, so only its trailing separator is checked.
  EXPECT_EQ(MakeAppStateForProcess().TempDirectory.back(), '\\');
  EXPECT_EQ(MakeAppStateForProcess().StartDirectory.back(), '\\');
}
#else
TEST(AppState, ProcessStateUsesTmpdir) {
  {
    ScopedVariable tmpdir("TMPDIR", "/scratch/area");
    EXPECT_EQ(MakeAppStateForProcess().ScratchPath, "/scratch/area/letterloomtemp.orvanto");
  }
  {
    // An empty value removes TMPDIR, and the state then falls back to "/tmp/".
    ScopedVariable tmpdir("TMPDIR", "");
    EXPECT_EQ(MakeAppStateForProcess().TempDirectory, "/tmp/");
  }
  EXPECT_EQ(MakeAppStateForProcess().StartDirectory.back(), '/');
}
#endif

TEST(AppState, EndProgramEndsWithCodeZero) {
  fake::FakePlatform platform;
  // The fake platform lets EndProgram run inside RunUntilEnd, which gives back the code the
  // program ended with.
  EXPECT_EQ(fake::RunUntilEnd([&] { EndProgram(platform); }), 0);
}

}  // namespace
}  // namespace app
