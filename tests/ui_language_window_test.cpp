// The language window: its flags and Exit button, and what each way out of it does.
#include "ui/language_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/message_catalogue.h"
#include "tests/support/session_fixture.h"
#include "tests/support/temp_settings_dir.h"
#include "ui/status_line.h"

namespace {

using Kind = app::LanguageWindowResult::Kind;

// The settings file after a first choice: "1" in one group, and the two
// key-less lines written back with " = ".
std::string SettingsAfterChoosing(int groupIndex) {
  // Groups are always written in the order French, English, German, so groupIndex 0 to 2 picks the
  // one set to 1. For example, SettingsAfterChoosing(1) puts "LNG = 1" under [English] and "LNG =
  // 0" under the other two.
  std::string lng[3] = {"LNG = 0", "LNG = 0", "LNG = 0"};
  lng[groupIndex] = "LNG = 1";
  // The CR LF line ends and the two LASTDIR lines are part of the expected bytes, because
  // ReadSettings is compared whole.
  return "[Fran\xE7" "ais]\r\n" + lng[0] + "\r\n[English]\r\n" + lng[1] + "\r\n[Deutsch]\r\n" + lng[2] +
         "\r\n[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n";
}

// Before every test, the start directory and settings path point into a fresh temporary directory
// holding the default settings. The member dir is built before this constructor body runs, so it
// is usable here.
class LanguageWindowTest : public fake::SessionFixture {
 protected:
  LanguageWindowTest() {
    session.state.StartDirectory = dir.Path();
    session.state.SettingsPath = dir.SettingsPath();
    dir.WriteSettings(fake::kDefaultSettings);
  }
  // Events must be queued on the fake platform before Show is called, since Show runs until one of
  // them ends it.
  app::LanguageWindowResult Show() { return ui::ShowLanguageWindow(session); }

  fake::TempSettingsDir dir;
};

TEST_F(LanguageWindowTest, OpensATitleBarOnlyWindowAndDecodesTheThreeFlags) {
  // A queued close lets Show return at once, so the window's record can be inspected afterwards.
  platform.PushClose(ui::kLanguageWindow);
  Show();
  // The window is closed by now; its record and the images stay.
  const platform::WindowSpec& spec = platform.windows.at(ui::kLanguageWindow).spec;
  EXPECT_EQ(spec.title, "Letterloom Language");
  EXPECT_EQ(spec.clientWidth, 117);
  EXPECT_EQ(spec.clientHeight, 56);
  // Escape is its close request, as the close box would be if it had one.
  EXPECT_EQ(spec.style, platform::kTitleBar | platform::kEscapeCloses);
  EXPECT_TRUE(spec.centred);
  // Images 29 to 31 are the flag pictures, referenced by the flag buttons below; each has the same
  // 33 by 25 size as its button.
  for (int image : {29, 30, 31}) {
    ASSERT_EQ(platform.images.count(image), 1u) << image;
    EXPECT_EQ(platform.images.at(image).width, 33);
    EXPECT_EQ(platform.images.at(image).height, 25);
  }
}

TEST_F(LanguageWindowTest, FlagButtonsCarryTheirGroupAsTooltipAndNameAndExitHasItsBalloon) {
  struct Expected {
    int number;
    platform::GadgetKind kind;
    int x, y, width, height;
    int image;
    std::string text, toolTip;
  };
  const std::vector<Expected> expected = {
      {25, platform::GadgetKind::ImageButton, 5, 0, 33, 25, 29, "", app::kFrench},
      {26, platform::GadgetKind::ImageButton, 43, 0, 33, 25, 30, "", "English"},
      {27, platform::GadgetKind::ImageButton, 80, 0, 33, 25, 31, "", "Deutsch"},
      {28, platform::GadgetKind::Button, 0, 30, 115, 25, -1, "Exit", ""},
  };
  // The checks run from onIdle, while the window is open and waiting for an event. The close
  // pushed at the end makes Show return Closed.
  platform.onIdle = [&] {
    const auto gadgets = platform.GadgetsOf(ui::kLanguageWindow);
    ASSERT_EQ(gadgets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("gadget " + std::to_string(expected[i].number));
      const fake::GadgetRecord& got = *gadgets[i];
      EXPECT_EQ(got.spec.number, expected[i].number);
      EXPECT_EQ(got.spec.kind, expected[i].kind);
      // Comparing the four numbers as one vector gives a single, readable failure.
      EXPECT_EQ((std::vector<int>{got.spec.x, got.spec.y, got.spec.width, got.spec.height}),
                (std::vector<int>{expected[i].x, expected[i].y, expected[i].width, expected[i].height}));
      // An image of -1 marks Exit, which has no image to check.
      if (expected[i].image >= 0) {
        EXPECT_EQ(got.spec.image, expected[i].image);
      }
      EXPECT_EQ(got.text, expected[i].text);
      EXPECT_EQ(got.toolTip, expected[i].toolTip);
      // A screen reader names a flag by its group, as the tooltip does; Exit by its caption.
      EXPECT_EQ(got.spec.accessibleName, expected[i].toolTip);
    }
    EXPECT_EQ(platform.gadget(28).balloonTip, "Click here to leave Letterloom 2");
    EXPECT_EQ(platform.gadget(28).balloonWidth, ui::kBalloonTipWidth);
    platform.PushClose(ui::kLanguageWindow);
  };
  EXPECT_EQ(Show().kind, Kind::Closed);
}

// A flag gadget number, the language Show must report, and the index of the settings group
// expected to hold 1.
struct FlagCase {
  int gadget;
  std::string language;
  int groupIndex;
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << "flag gadget " << c.gadget; }

class FlagChoiceTest : public LanguageWindowTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagChoiceTest, FlagStoresItsGroupAndClosesTheWindow) {
  // Events of other windows and other gadgets are ignored on the way.
  platform.PushClose(0);
  platform.PushEvent({platform::EventKind::Other, ui::kLanguageWindow, -1});
  platform.PushClick(ui::kLanguageWindow, 99);
  platform.PushClick(ui::kLanguageWindow, GetParam().gadget);
  const app::LanguageWindowResult result = Show();
  EXPECT_EQ(result.kind, Kind::Chosen);
  EXPECT_EQ(result.language, GetParam().language);
  EXPECT_TRUE(result.stored);
  // Choosing closes the window, unlike Exit, which leaves it open.
  EXPECT_FALSE(platform.IsWindowOpen(ui::kLanguageWindow));
  EXPECT_EQ(dir.ReadSettings(), SettingsAfterChoosing(GetParam().groupIndex));
}

INSTANTIATE_TEST_SUITE_P(EveryFlag, FlagChoiceTest,
                         ::testing::Values(FlagCase{25, app::kFrench, 0}, FlagCase{26, "English", 1},
                                           FlagCase{27, "Deutsch", 2}));

TEST_F(LanguageWindowTest, ReadOnlySettingsLoseTheChoiceButReportIt) {
  dir.MakeSettingsReadOnly();
  platform.PushClick(ui::kLanguageWindow, ui::kEnglishButton);
  const app::LanguageWindowResult result = Show();
  EXPECT_EQ(result.kind, Kind::Chosen);
  EXPECT_EQ(result.language, "English");
  EXPECT_FALSE(result.stored);
  // The language is still reported, but stored is false and the file keeps its default bytes.
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
}

TEST_F(LanguageWindowTest, ExitEndsTheProgramWithTheWindowStillOpenAndFileUntouched) {
  platform.PushClick(ui::kLanguageWindow, ui::kExitButton);
  // RunUntilEnd returns the program's end code, 0 here. Exit ends the program from inside Show,
  // before the window is closed or the settings are written.
  EXPECT_EQ(fake::RunUntilEnd([&] { Show(); }), 0);
  EXPECT_TRUE(platform.IsWindowOpen(ui::kLanguageWindow));
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
}

TEST_F(LanguageWindowTest, CloseRequestClosesAndReturnsWithoutAChoice) {
  platform.PushClose(ui::kLanguageWindow);
  const app::LanguageWindowResult result = Show();
  EXPECT_EQ(result.kind, Kind::Closed);
  EXPECT_FALSE(platform.IsWindowOpen(ui::kLanguageWindow));
  EXPECT_EQ(dir.ReadSettings(), fake::kDefaultSettings);
}

TEST_F(LanguageWindowTest, WindowThatCannotOpenEndsTheProgramInsteadOfAskingForEver) {
  platform.failWindows = {ui::kLanguageWindow};
  // Ending the program is the only way out, and no gadget is created on the window that failed.
  EXPECT_EQ(fake::RunUntilEnd([&] { Show(); }), 0);
  EXPECT_TRUE(platform.GadgetsOf(ui::kLanguageWindow).empty());
}

}  // namespace
