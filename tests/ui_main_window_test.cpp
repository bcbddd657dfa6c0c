// The main window's gadgets, fonts and colours, its event loop and the info panel.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/session_fixture.h"
#include "tests/support/version_text.h"
#include "ui/palette.h"
#include "ui/status_line.h"

namespace {

using platform::Colour;
using platform::GadgetKind;

// No setup of its own: the session and the fake platform come from SessionFixture.
class MainWindowTest : public fake::SessionFixture {};

// Expected state of one gadget. A font of nullopt means none was set (the banner); otherwise 0 or
// 1 selects one of the window's fonts.
struct ExpectedGadget {
  int number;
  GadgetKind kind;
  int x, y, width, height;
  std::string text;
  std::optional<int> font;
  Colour textColour;
  Colour background;
};

TEST_F(MainWindowTest, BuildsEveryGadgetInCreationOrderWithFontsAndColours) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  const Colour system = Colour::SystemDefault();
  // Listed in creation order, not in number order (6 before 5, and 22 and 23 before 7), so each
  // index matches the order GadgetsOf returns.
  const std::vector<ExpectedGadget> expected = {
      {1, GadgetKind::Image, 0, 0, 644, 172, "", std::nullopt, system, system},
      {2, GadgetKind::Text, 5, 335, 630, 20, "footer", 0, system, Colour::Transparent()},
      {3, GadgetKind::Frame, 5, 175, 630, 181, "tagline", 0, system, ui::kPanelGrey},
      {4, GadgetKind::Button, 20, 195, 300, 45, "TXT -> PNG", 0, system, ui::kAccentGold},
      {6, GadgetKind::Button, 325, 195, 300, 45, "CLIPBOARD TXT -> PNG", 0, system, ui::kAccentGold},
      {5, GadgetKind::Button, 20, 250, 605, 45, "PNG -> TXT", 0, system, ui::kAccentGold},
      {22, GadgetKind::Button, 600, 305, 25, 25, "@", 1, system, ui::kAccentGold},
      {23, GadgetKind::Button, 20, 305, 25, 25, "?", 1, system, ui::kAccentGold},
      {7, GadgetKind::StatusField, 48, 304, 547, 25, "Convert !", 0, ui::kBlack, ui::kAccentGold},
  };
  const auto gadgets = platform.GadgetsOf(ui::kMainWindow);
  ASSERT_EQ(gadgets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ExpectedGadget& want = expected[i];
    const fake::GadgetRecord& got = *gadgets[i];
    SCOPED_TRACE("gadget " + std::to_string(want.number));
    EXPECT_EQ(got.spec.number, want.number);
    EXPECT_EQ(got.spec.kind, want.kind);
    EXPECT_EQ(got.spec.x, want.x);
    EXPECT_EQ(got.spec.y, want.y);
    EXPECT_EQ(got.spec.width, want.width);
    EXPECT_EQ(got.spec.height, want.height);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.font, want.font);
    // Every button is flat, and no gadget of another kind is.
    EXPECT_EQ(got.spec.flat, want.kind == GadgetKind::Button);
    if (want.number == 1) continue;  // the banner gets no colours
    EXPECT_EQ(got.textColour, want.textColour);
    EXPECT_EQ(got.backgroundColour, want.background);
  }
  // Of all the gadgets, only the footer text is checked for centring.
  EXPECT_TRUE(platform.gadget(2).spec.centred);
  EXPECT_EQ(platform.gadget(1).spec.image, ui::kBannerPictureImage);
  EXPECT_EQ(platform.gadget(22).balloonTip, "Update");
  EXPECT_EQ(platform.gadget(22).balloonWidth, ui::kBalloonTipWidth);
}

// What a screen reader says for a gadget: the name given to it, else its caption.
std::string SpokenName(const fake::GadgetRecord& gadget) {
  // For example, a gadget with no accessible name and the caption "Exit" is spoken as "Exit".
  return gadget.spec.accessibleName.empty() ? gadget.text : gadget.spec.accessibleName;
}

// Every gadget says something, in the chosen language: the banner, "@", "?"
// and the status line by names of their own, the rest by their captions;
// no name holds markup.
TEST_F(MainWindowTest, EveryGadgetHasANameInTheChosenLanguage) {
  // Gathers each gadget's spoken names over the three languages, to prove that names of their own
  // change with the language.
  std::map<int, std::set<std::string>> namesSeen;
  for (const char* language : {app::kFrench, app::kEnglish, app::kDeutsch}) {
    SCOPED_TRACE(language);
    // The catalogue is rebuilt before OpenMainWindow so the window takes its captions and names
    // from the language under test.
    session.catalogue = app::FillCatalogue(language, session.state.VersionString, "contacts");
    const app::MessageCatalogue& msg = session.catalogue;
    const std::map<int, std::string> ownNames = {{ui::kBannerImage, msg.MsgBannerName},
                                                 {ui::kUpdateButton, msg.MsgUpdateTip},
                                                 {ui::kInfoButton, msg.MsgInfoName},
                                                 {ui::kStatusLine, msg.MsgStatusLineName}};
    ASSERT_TRUE(ui::OpenMainWindow(session));
    for (const fake::GadgetRecord* gadget : platform.GadgetsOf(ui::kMainWindow)) {
      const int number = gadget->spec.number;
      SCOPED_TRACE(number);
      const auto own = ownNames.find(number);
      // Only the four gadgets in ownNames carry an accessible name; every other gadget must leave
      // it empty and be spoken by its caption.
      EXPECT_EQ(gadget->spec.accessibleName, own != ownNames.end() ? own->second : "");
      const std::string spoken = SpokenName(*gadget);
      EXPECT_FALSE(spoken.empty());
      EXPECT_EQ(spoken.find('<'), std::string::npos) << spoken;  // no markup
      namesSeen[number].insert(spoken);
    }
    // Closing the window lets the next language's OpenMainWindow create it afresh.
    platform.CloseWindow(ui::kMainWindow);
  }
  // Nine distinct gadget numbers in all: one entry per gadget.
  EXPECT_EQ(namesSeen.size(), 9u);
  // The info button and the status line must have three different names, one per language; the
  // other gadgets may share a name across languages.
  for (int named : {ui::kInfoButton, ui::kStatusLine}) EXPECT_EQ(namesSeen.at(named).size(), 3u) << named;
}

TEST_F(MainWindowTest, OpensCentredFixedWindowWithBannerThenTipThenColoursWindowLast) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  const platform::WindowSpec& spec = platform.windows.at(ui::kMainWindow).spec;
  EXPECT_EQ(spec.title, fake::MainTitle());
  EXPECT_EQ(spec.clientWidth, 640);
  EXPECT_EQ(spec.clientHeight, 359);
  EXPECT_EQ(spec.style, platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox);
  EXPECT_TRUE(spec.centred);
  EXPECT_EQ(platform.windows.at(ui::kMainWindow).background, ui::kPanelGrey);
  ASSERT_EQ(platform.images.count(ui::kBannerPictureImage), 1u);
  EXPECT_EQ(platform.images.at(ui::kBannerPictureImage).width, 640);
  EXPECT_EQ(platform.images.at(ui::kBannerPictureImage).height, 168);

  // The banner image is created before gadget 1, which shows it. Gadgets come in creation order,
  // then the balloon tip on 22 and the colours (23 before 22). The window colour and file drops
  // come last.
  const std::vector<std::string> expectedCalls = {
      "OpenWindow 0",         "CreateImage 8",        "CreateGadget 1",       "CreateGadget 2",
      "CreateGadget 3",       "CreateGadget 4",       "CreateGadget 6",       "CreateGadget 5",
      "CreateGadget 22",      "CreateGadget 23",      "CreateGadget 7",       "AddBalloonTip 0 22",
      "SetGadgetColours 2",   "SetGadgetColours 3",   "SetGadgetColours 4",   "SetGadgetColours 5",
      "SetGadgetColours 6",   "SetGadgetColours 23",  "SetGadgetColours 22",  "SetGadgetColours 7",
      "SetWindowColour 0",    "AcceptFileDrops 0",
  };
  EXPECT_EQ(platform.calls, expectedCalls);
  EXPECT_TRUE(platform.windows.at(ui::kMainWindow).acceptsDrops);
}

TEST_F(MainWindowTest, WindowThatCannotOpenBuildsNothing) {
  // The fake OpenWindow fails for this number, so OpenMainWindow returns false after that single
  // call.
  platform.failWindows = {ui::kMainWindow};
  EXPECT_FALSE(ui::OpenMainWindow(session));
  EXPECT_EQ(platform.calls, std::vector<std::string>{"OpenWindow 0"});
}

// --- the loop ---

struct LoopCase {
  // The gadget clicked, the jobs expected to run, and the value InfoShown must hold after the
  // close.
  int gadget;
  std::vector<std::string> jobsRun;
  int infoShownAfter;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << "gadget " << c.gadget; }

class MainLoopRulesTest : public fake::SessionFixture {
 protected:
  // Each job only records its name and returns Completed, so a test sees which jobs the loop
  // started and in what order.
  ui::MainJobs RecordingJobs() {
    ui::MainJobs jobs;
    jobs.textFileToImage = [this] { return Ran("text"); };
    jobs.clipboardToImage = [this] { return Ran("clipboard"); };
    jobs.imageToText = [this] { return Ran("image"); };
    jobs.checkForUpdate = [this] { return Ran("update"); };
    return jobs;
  }
  ui::JobOutcome Ran(const std::string& job) {
    ran.push_back(job);
    return ui::JobOutcome::Completed();
  }
  // RunUntilEnd runs MainLoop until the program ends and returns its end code; the main window's
  // close request gives 0.
  std::optional<int> Run(const ui::MainJobs& jobs) {
    return fake::RunUntilEnd([&] { ui::MainLoop(session, jobs); });
  }
  std::vector<std::string> ran;
};

class MainLoopTest : public MainLoopRulesTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(MainLoopTest, GadgetEventStartsItsJobOnly) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  platform.PushClick(ui::kMainWindow, GetParam().gadget);
  platform.PushClose(ui::kMainWindow);
  EXPECT_EQ(Run(RecordingJobs()), 0);
  EXPECT_EQ(ran, GetParam().jobsRun);
  EXPECT_EQ(session.state.InfoShown, GetParam().infoShownAfter);
}

// The banner, footer, frame and status line (1, 2, 3, 7) start nothing. Buttons 4, 6, 5 and 22
// each start exactly one job. 23 starts none but sets InfoShown to 1.
INSTANTIATE_TEST_SUITE_P(
    EveryGadget, MainLoopTest,
    ::testing::Values(LoopCase{1, {}, 0}, LoopCase{2, {}, 0}, LoopCase{3, {}, 0}, LoopCase{7, {}, 0},
                      LoopCase{4, {"text"}, 0}, LoopCase{6, {"clipboard"}, 0},
                      LoopCase{5, {"image"}, 0}, LoopCase{22, {"update"}, 0}, LoopCase{23, {}, 1}));

TEST_F(MainLoopRulesTest, OnlyTheMainWindowsCloseRequestEndsTheProgram) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  // Close requests for the progress window and window 11, and an Other event of the main window,
  // must not end the loop; the text job queued after them still runs.
  platform.PushClose(ui::kProgressWindow);
  platform.PushClose(11);
  platform.PushEvent({platform::EventKind::Other, ui::kMainWindow, -1});
  platform.PushClick(ui::kMainWindow, ui::kTextFileButton);
  platform.PushClose(ui::kMainWindow);
  EXPECT_EQ(Run(RecordingJobs()), 0);
  EXPECT_EQ(ran, std::vector<std::string>{"text"});
  EXPECT_FALSE(platform.IsWindowOpen(ui::kMainWindow));
}

TEST_F(MainLoopRulesTest, ClicksAndCloseDuringAJobAreTakenAfterItEnds) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  ui::MainJobs jobs;
  // The first run queues a click and a close while the job is still running; the second run finds
  // three entries and queues nothing. The expected sequence shows the queued click is taken only
  // after the first job returned, and the close only after the second.
  jobs.textFileToImage = [this] {
    ran.push_back("start");
    if (ran.size() == 1) {
      platform.PushClick(ui::kMainWindow, ui::kTextFileButton);
      platform.PushClose(ui::kMainWindow);
    }
    return Ran("end");
  };
  platform.PushClick(ui::kMainWindow, ui::kTextFileButton);
  EXPECT_EQ(Run(jobs), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"start", "end", "start", "end"}));
}

TEST_F(MainLoopRulesTest, DroppedFileStartsThePictureJobForAPngAndTheTextJobOtherwise) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  ui::MainJobs jobs = RecordingJobs();
  jobs.textFileDropped = [this](const std::string& path) { return Ran("text " + path); };
  jobs.imageFileDropped = [this](const std::string& path) { return Ran("image " + path); };
  // Only the extension of the last path part decides, compared without case: "picture.PNG" starts
  // the picture job, while "old.png/readme" and a name with no extension start the text job.
  platform.PushDrop(ui::kMainWindow, "/t/notes.txt");
  platform.PushDrop(ui::kMainWindow, "/t/picture.PNG");
  platform.PushDrop(ui::kMainWindow, "/t/old.png/readme");
  platform.PushDrop(ui::kMainWindow, "/t/no extension");
  platform.PushDrop(11, "/t/elsewhere.txt");  // only the main window takes drops
  platform.PushClose(ui::kMainWindow);
  EXPECT_EQ(Run(jobs), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"text /t/notes.txt", "image /t/picture.PNG", "text /t/old.png/readme",
                                           "text /t/no extension"}));
}

TEST_F(MainLoopRulesTest, AJobThatEndsTheProgramEndsItThroughTheLoop) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  ui::MainJobs jobs = RecordingJobs();
  // An End outcome makes the loop end the program at once: the queued image click never runs and
  // the main window is closed.
  jobs.textFileToImage = [this] {
    Ran("text");
    return ui::JobOutcome::End();
  };
  platform.PushClick(ui::kMainWindow, ui::kTextFileButton);
  platform.PushClick(ui::kMainWindow, ui::kImageFileButton);
  EXPECT_EQ(Run(jobs), 0);
  EXPECT_EQ(ran, std::vector<std::string>{"text"});
  EXPECT_FALSE(platform.IsWindowOpen(ui::kMainWindow));
}

TEST_F(MainLoopRulesTest, MissingJobIsTakenAndDoesNothing) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  platform.PushClick(ui::kMainWindow, ui::kImageFileButton);
  platform.PushDrop(ui::kMainWindow, "/t/notes.txt");
  platform.PushClose(ui::kMainWindow);
  // MainJobs{} leaves every job empty. The click and the drop are still taken without a call, and
  // the close still ends the program with 0.
  EXPECT_EQ(Run(ui::MainJobs{}), 0);
}

// --- the info panel ---

TEST_F(MainWindowTest, InfoPanelHidesButtonsShowsCreditsAndTogglesBackToConvert) {
  ASSERT_TRUE(ui::OpenMainWindow(session));
  ui::SetStatusText(session, "Operation completed");
  // Status text set and the call log cleared, so only the toggle's own calls are recorded below.
  platform.calls.clear();

  ui::ToggleInfoPanel(session);
  EXPECT_EQ(session.state.InfoShown, 1);
  // Showing the panel hides buttons 4, 5, 6 and 22 and recolours the status line once. Button 23
  // stays visible so the panel can be toggled back.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"Hide 4", "Hide 5", "Hide 6", "Hide 22",
                                                      "SetGadgetColours 7"}));
  EXPECT_FALSE(platform.gadget(ui::kInfoButton).hidden);
  const fake::GadgetRecord* status = &platform.gadget(ui::kStatusLine);
  EXPECT_EQ(status->text, session.catalogue.MsgCredits);
  // The status line grows over the hidden buttons' area (x 20, y 195, 605 wide, 108 high) to show
  // the credits.
  EXPECT_EQ((std::vector<int>{status->spec.x, status->spec.y, status->spec.width, status->spec.height}),
            (std::vector<int>{20, 195, 605, 108}));

  // Toggling again shows the buttons and puts the status line back to "Convert !", not the
  // "Operation completed" set before, with its first geometry, font and colours.
  ui::ToggleInfoPanel(session);
  EXPECT_EQ(session.state.InfoShown, 0);
  for (int button : {4, 5, 6, 22}) EXPECT_FALSE(platform.gadget(button).hidden) << button;
  status = &platform.gadget(ui::kStatusLine);
  EXPECT_EQ(status->text, "Convert !");
  EXPECT_EQ((std::vector<int>{status->spec.x, status->spec.y, status->spec.width, status->spec.height}),
            (std::vector<int>{48, 304, 547, 25}));
  EXPECT_EQ(status->font, 0);
  EXPECT_EQ(status->textColour, ui::kBlack);
  EXPECT_EQ(status->backgroundColour, ui::kAccentGold);
}

}  // namespace
