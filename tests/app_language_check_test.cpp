// The start-up language check against real settings files and a scripted language window.
#include "app/language_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/message_catalogue.h"
#include "app/settings_file.h"
#include "sysio/io_status.h"
#include "sysio/path_names.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/temp_settings_dir.h"

namespace app {
namespace {

using Result = LanguageWindowResult;

// The file expected once the defaults are written and English is chosen: only the English group
// has LNG = 1, followed by the LASTDIR group.
const std::string kEnglishChosen =
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 0\r\n"
    "[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n";

class LanguageCheckTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh state whose start folder is the temporary settings directory.
  LanguageCheckTest() { state = MakeAppState(dir.Path(), "/tmp"); }

  // Runs the check with a window that answers from `script` in turn; each
  // answer is a language to choose (stored as the real window does) or ""
  // for a close request. Records the file's bytes each time the window opens.
  std::optional<int> Run(std::vector<std::string> script) {
    // Returns what RunUntilEnd gives: these tests expect nullopt when the check lets the program
    // go on and 0 when it ends it.
    return fake::RunUntilEnd([&] {
      LanguageCheck(state, platform, [&]() -> Result {
        // Recorded before the script is read, so the log's size counts the showings and picks the
        // answer: the second showing takes script[1].
        fileWhenShown.push_back(fake::ReadWholeFile(state.SettingsPath));
        // A showing past the end of the script fails the test and still returns a Chosen result.
        if (fileWhenShown.size() > script.size()) {
          ADD_FAILURE() << "language window shown too often";
          return {Result::Kind::Chosen, "none", false};
        }
        const std::string& choice = script[fileWhenShown.size() - 1];
        if (choice.empty()) return {};
        // The third field carries StoreLanguageChoice's result, false when the file cannot be
        // written.
        return {Result::Kind::Chosen, choice, StoreLanguageChoice(state, choice)};
      });
    });
  }

  fake::TempSettingsDir dir;
  fake::TempUserFolder user;  // where the per-user folder goes, when it is made
  fake::FakePlatform platform;
  AppState state;
  std::vector<std::string> fileWhenShown;
};

struct FoundCase {
  const char* name;
  std::string file;
  const char* language;
};

TEST_F(LanguageCheckTest, FindsTheChosenLanguageWithoutAsking) {
  // A first group set to 0 sends the search on to the next group.
  const std::string zeroFrench = "[Fran\xE7" "ais]\r\nLNG = 0\r\n";
  // Together the cases give the rule: the groups are tried as kFrench, kEnglish, kDeutsch and the
  // first whose LNG is not 0 is chosen; a missing group or an empty value counts as chosen, and
  // blanks around 0 are ignored while 00 is chosen.
  const FoundCase cases[] = {
      {"EmptyFileIsFrench", "", kFrench},
      {"FirstFoundWins", zeroFrench + "[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 1\r\n", kEnglish},
      {"ZeroWithBlanksIsNotChosen", "[Fran\xE7" "ais]\r\nLNG =  0 \t\r\n[English]\r\nLNG = 00\r\n", kEnglish},
      {"EmptyValueIsChosen", zeroFrench + "[English]\r\nLNG =\r\n", kEnglish},
      {"LowerCaseKey", zeroFrench + "[English]\r\nLNG = 0\r\n[Deutsch]\r\nlng = 1\r\n", kDeutsch},
      {"LowerCaseGroup", zeroFrench + "[english]\r\nLNG = 1\r\n", kEnglish},
      {"MissingGroupIsChosen", zeroFrench + "[English]\r\nLNG = 0\r\n", kDeutsch},
      {"AccentedCapitalDoesNotFold", "[FRAN\xC7" "AIS]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n", kFrench},
      {"Utf8WithoutMarkMissesFrench", "[Fran\xC3\xA7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n", kFrench},
      {"Utf8WithMarkIsRead", "\xEF\xBB\xBF[Fran\xC3\xA7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n", kEnglish},
  };
  // Each case rewrites the file and clears what the last case left, so no case carries over into
  // the next.
  for (const FoundCase& c : cases) {
    dir.WriteSettings(c.file);
    state.ChosenLanguage.clear();
    fileWhenShown.clear();
    EXPECT_EQ(Run({}), std::nullopt) << c.name;
    EXPECT_EQ(state.ChosenLanguage, c.language) << c.name;
    EXPECT_TRUE(fileWhenShown.empty()) << c.name;
    EXPECT_EQ(dir.ReadSettings(), c.file) << c.name << ": the check never rewrites";
  }
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// With no settings file, the defaults are written before the window opens (its first showing sees
// kDefaultSettings), and the choice then turns them into kEnglishChosen.
TEST_F(LanguageCheckTest, FirstStartWritesDefaultsThenStoresTheChoice) {
  EXPECT_EQ(Run({kEnglish}), std::nullopt);
  EXPECT_EQ(state.ChosenLanguage, kEnglish);
  ASSERT_EQ(fileWhenShown.size(), 1u);
  EXPECT_EQ(fileWhenShown[0], fake::kDefaultSettings);
  EXPECT_EQ(dir.ReadSettings(), kEnglishChosen);
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// An empty answer, the close request, brings one message box (title " ", text "OUPPPS", type 0)
// and a second showing, whose answer is kept.
TEST_F(LanguageCheckTest, ClosedWindowSaysOupppsAndAsksAgain) {
  EXPECT_EQ(Run({"", kFrench}), std::nullopt);
  EXPECT_EQ(state.ChosenLanguage, kFrench);
  EXPECT_EQ(fileWhenShown.size(), 2u);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, " ");
  EXPECT_EQ(platform.messageBoxes[0].text, "OUPPPS");
  EXPECT_EQ(platform.messageBoxes[0].type, 0u);
}

// StoreLanguageChoice fails here, so the window's result carries false; ChosenLanguage is still
// set and the file keeps the defaults.
TEST_F(LanguageCheckTest, ChoiceThatCannotBeStoredHoldsForThisRun) {
  dir.WriteSettings(fake::kDefaultSettings);
  dir.MakeSettingsReadOnly();
  EXPECT_EQ(Run({kDeutsch}), std::nullopt);
  EXPECT_EQ(state.ChosenLanguage, kDeutsch);
  EXPECT_EQ(fileWhenShown.size(), 1u);
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
}

// A folder named prefs.lng makes a start folder that can neither give nor
// take the file, for root and under Wine too.
TEST_F(LanguageCheckTest, StartFolderThatCannotHoldTheFileGivesWayToTheUserFolder) {
  // A folder at the settings name moves everything to the per-user folder: the defaults and the
  // choice are written there and StartDirectory follows, while CurrentFolder stays at the start
  // folder.
  std::filesystem::create_directory(dir.SettingsPath());
  EXPECT_EQ(Run({kEnglish}), std::nullopt);
  EXPECT_EQ(state.ChosenLanguage, kEnglish);
  EXPECT_TRUE(state.SettingsInUserFolder);
  EXPECT_EQ(state.StartDirectory, user.Folder() + sysio::kPathSeparator) << "the update goes there too";
  EXPECT_EQ(state.SettingsPath, user.SettingsPath());
  EXPECT_EQ(state.CurrentFolder, dir.Path()) << "the requesters still start where the program did";
  ASSERT_EQ(fileWhenShown.size(), 1u);
  EXPECT_EQ(fileWhenShown[0], fake::kDefaultSettings);
  EXPECT_EQ(user.ReadSettings(), kEnglishChosen);
  EXPECT_TRUE(std::filesystem::is_directory(dir.SettingsPath()));
  EXPECT_TRUE(platform.messageBoxes.empty()) << "the notice waits for the catalogue";

  // The next start finds the choice there without asking.
  state = MakeAppState(dir.Path(), "/tmp");
  fileWhenShown.clear();
  // The start folder's entry is still a folder, so the check again settles on the per-user folder
  // and reads the choice stored there without a window.
  EXPECT_EQ(Run({}), std::nullopt);
  EXPECT_EQ(state.ChosenLanguage, kEnglish);
  EXPECT_TRUE(state.SettingsInUserFolder);
  std::filesystem::remove(dir.SettingsPath());
}

// With UserFolderAsked set, the check goes straight to the per-user folder: the start folder gets
// no entry at all and the stored file has only Deutsch set to 1.
TEST_F(LanguageCheckTest, AskedForTheUserFolderLeavesTheStartFolderAlone) {
  state.UserFolderAsked = true;
  EXPECT_EQ(Run({kDeutsch}), std::nullopt);
  EXPECT_EQ(state.StartDirectory, user.Folder() + sysio::kPathSeparator);
  EXPECT_EQ(user.ReadSettings(), "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 0\r\n[Deutsch]\r\nLNG = 1\r\n"
                                 "[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n");
  EXPECT_TRUE(dir.Entries().empty());
}

// Folders at both settings names leave no place: one Alert lists each path with its EISDIR text,
// no window opens and Run gives 0; the box type is pinned at 112.
TEST_F(LanguageCheckTest, NoPlaceForTheFileAlertsWithEachCauseAndEnds) {
  std::filesystem::create_directory(dir.SettingsPath());
  std::filesystem::create_directories(user.SettingsPath());
  const std::string isAFolder = sysio::IoStatus::Failure(EISDIR).Text();
  EXPECT_EQ(Run({}), 0);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, "Alert");
  EXPECT_EQ(platform.messageBoxes[0].text, "The settings file prefs.lng can be neither read nor created:\n" +
                                               dir.SettingsPath() + ": " + isAFolder + "\n" +
                                               user.SettingsPath() + ": " + isAFolder);
  EXPECT_EQ(platform.messageBoxes[0].type, 112u);
  EXPECT_TRUE(fileWhenShown.empty());

  // A per-user folder that cannot be made is named with its own cause.
  std::filesystem::remove_all(user.Folder());
  // A plain file where the per-user folder goes gives MakeUserFolder its ENOTDIR.
  fake::WriteWholeFile(user.Folder(), "a file where the folder should be");
  state = MakeAppState(dir.Path(), "/tmp");
  platform.messageBoxes.clear();
  EXPECT_EQ(Run({}), 0);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  // Searched for rather than compared, since the text also holds the start folder's line; only the
  // per-user folder's line is checked.
  EXPECT_NE(platform.messageBoxes[0].text.find("\n" + user.Folder() + ": " +
                                               sysio::IoStatus::Failure(ENOTDIR).Text()),
            std::string::npos)
      << platform.messageBoxes[0].text;
  std::filesystem::remove(dir.SettingsPath());
}

TEST_F(LanguageCheckTest, FileTooLargeToReadIsKeptAndTheChoiceHoldsForThisRun) {
  // The filler alone is kMaxSettingsBytes long, so the header and line breaks put the file over
  // the bound.
  const std::string large = "[English]\r\nLNG = 1\r\n;" + std::string(kMaxSettingsBytes, 'x') + "\r\n";
  dir.WriteSettings(large);
  EXPECT_EQ(Run({kDeutsch}), std::nullopt);
  EXPECT_EQ(state.ChosenLanguage, kDeutsch) << "read as the defaults: no language chosen";
  EXPECT_TRUE(state.SettingsTooLarge);
  EXPECT_FALSE(state.SettingsInUserFolder);
  EXPECT_EQ(dir.ReadSettings(), large);
  // The directory still holds only prefs.lng: no temporary file or copy is left beside it.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"prefs.lng"}));
  EXPECT_TRUE(platform.messageBoxes.empty()) << "the notice waits for the catalogue";
}

}  // namespace
}  // namespace app
