// The contract of platform.h, one suite run against every backend the build has: the fake, Qt (offscreen) and Win32 (under Wine).
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/contract_probe.h"
#include "tests/support/contract_probe_fake.h"
#include "tests/support/temp_dir.h"
#if defined(LETTERLOOM_CONTRACT_QT)
#include "tests/support/contract_probe_qt.h"
#endif
#if defined(LETTERLOOM_CONTRACT_WIN32)
#include "tests/support/contract_probe_win32.h"
#endif

namespace {

using platform::Colour;
using platform::Event;
using platform::EventKind;
using platform::GadgetKind;
using platform::GadgetSpec;
using platform::Pixmap;
using platform::Rgb;
using platform::WindowSpec;

// Every main window in this suite uses these three style flags; the refusal test reuses them so
// that only the client size differs.
constexpr unsigned kMainStyle = platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox;
constexpr int kWindow = 0;
// TearDown closes both numbers after every test, so a test may open either without closing it.
constexpr int kOtherWindow = 11;
#if defined(_WIN32)
// The separator is this platform's, so the folder part is a real subfolder name that the temporary
// folder never holds.
constexpr const char* kInMissingFolder = "missing\\file.txt";
#else
constexpr const char* kInMissingFolder = "missing/file.txt";
#endif

// One fixture per backend. The probe owns the backend and watches it from outside, so each test
// drives `ui` as the program would and checks through `probe` what a user would see or do.
template <typename Probe>
class PlatformContract : public ::testing::Test {
 protected:
  // Closes both window numbers whatever the test opened, then clears what the probe recorded, so
  // the next test starts with no windows.
  void TearDown() override {
    for (int window : {kWindow, kOtherWindow}) ui.CloseWindow(window);
    probe.Forget();
  }

  // The probe learns of a window only when the backend accepted it, so its record never holds a
  // window the backend refused.
  bool Open(const WindowSpec& spec) {
    if (!ui.OpenWindow(spec)) return false;
    probe.Opened(spec);
    return true;
  }
  // A 640 x 359 client area. The click, colour and tab tests place their gadgets and sample points
  // inside it.
  bool OpenMain() { return Open({kWindow, "Main", 640, 359, kMainStyle}); }
  // Like Open: the probe records a gadget only after CreateGadget succeeded.
  bool Create(const GadgetSpec& spec) {
    if (!ui.CreateGadget(spec)) return false;
    probe.Created(spec);
    return true;
  }

  Probe probe;
  // Bound from probe's backend, so it must stay declared after `probe`; members initialise in
  // declaration order.
  platform::Platform& ui = probe.Backend();
};

// Gives each typed instance its name from the probe's kName, so failures read as the backend's
// name instead of an index. The index argument is not used.
struct BackendName {
  template <typename Probe>
  static std::string GetName(int) {
    return Probe::kName;
  }
};

using Backends = ::testing::Types<contract::FakeProbe
#if defined(LETTERLOOM_CONTRACT_QT)
                                  ,
                                  contract::QtProbe
#endif
#if defined(LETTERLOOM_CONTRACT_WIN32)
                                  ,
                                  contract::Win32Probe
#endif
                                  >;
// Runs every TYPED_TEST below once per backend: the fake always, Qt and Win32 only when their
// macros are defined.
TYPED_TEST_SUITE(PlatformContract, Backends, BackendName);

// Lets a test pick fake-only checks with if constexpr, so the branch for the other backends still
// compiles.
template <typename Probe>
constexpr bool kIsFake = std::is_same_v<Probe, contract::FakeProbe>;

// --- events ------------------------------------------------------------------------------

TYPED_TEST(PlatformContract, ClicksReachWaitEventInOrderAsGadgetEvents) {
  platform::Platform& ui = this->ui;
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(this->Create({kWindow, 4, GadgetKind::Button, 20, 195, 300, 45, "TXT -> PNG", -1, false, true}));
  ASSERT_TRUE(this->Create({kWindow, 6, GadgetKind::Button, 325, 195, 300, 45, "Clipboard", -1, false, true}));
  ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 48, 304, 547, 25, "status"}));
  // The colour is set before the click, so the click must still reach a button whose face the
  // backend draws itself.
  ui.SetGadgetColours(6, Colour::SystemDefault(), Colour::FromRgb(217, 200, 68));  // drawn by the backend itself
  this->probe.Click(6);
  this->probe.Focus(7);  // no event: only buttons make them
  this->probe.Click(4);
  // Clicks on 6 and then 4, with a focus change between them, must come out as exactly two events
  // in that order.
  for (int gadget : {6, 4}) {
    const Event event = ui.WaitEvent();
    EXPECT_EQ(event.kind, EventKind::Gadget);
    EXPECT_EQ(event.window, kWindow);
    EXPECT_EQ(event.gadget, gadget);
  }
}

TYPED_TEST(PlatformContract, CloseRequestIsQueuedAndTheWindowStaysOpen) {
  platform::Platform& ui = this->ui;
  ASSERT_TRUE(this->OpenMain());
  // RequestClose reports whether the window vanished. Closing is left to the program, which gets
  // the request as an event.
  EXPECT_FALSE(this->probe.RequestClose(kWindow)) << "the window went at once";
  const Event event = ui.WaitEvent();
  EXPECT_EQ(event.kind, EventKind::CloseRequest);
  EXPECT_EQ(event.window, kWindow);
  EXPECT_TRUE(ui.IsWindowOpen(kWindow));
  EXPECT_TRUE(this->probe.IsShown(kWindow));
}

TYPED_TEST(PlatformContract, WorkerChangesLandInTheGadgetInTheOrderPosted) {
  platform::Platform& ui = this->ui;
  auto& probe = this->probe;
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 48, 304, 547, 25, "start"}));
  ASSERT_TRUE(this->Create({kWindow, 23, GadgetKind::Button, 20, 305, 25, 25, "?"}));
  // Two thousand posts make it likely that any reordering or dropped post shows up.
  constexpr int kChanges = 2000;
  std::vector<std::string> seen;  // touched on the user-interface thread only
  ASSERT_TRUE(ui.StartThread([&ui, &probe, &seen] {
    for (int i = 1; i <= kChanges; ++i) {
      // Each closure captures its own `i` by value, so the i-th change writes i even when it runs
      // long after the loop moved on.
      ui.RunOnUiThread([&ui, &seen, i] {
        ui.SetGadgetText(7, std::to_string(i));
        seen.push_back(ui.GetGadgetText(7));
      });
    }
    // Posted last, so when WaitEvent returns gadget 23, every earlier change has already run if
    // posts run in order.
    ui.RunOnUiThread([&probe] { probe.Click(23); });
  }));
  EXPECT_EQ(ui.WaitEvent().gadget, 23);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kChanges));
  for (int i = 0; i < kChanges; ++i) ASSERT_EQ(seen[i], std::to_string(i + 1));
  // The field shows only the last text set, as one line.
  EXPECT_EQ(probe.ShownLines(7), std::vector<std::string>{std::to_string(kChanges)});
}

TYPED_TEST(PlatformContract, ChangePostedAfterItsWindowClosedIsHarmless) {
  platform::Platform& ui = this->ui;
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 48, 304, 547, 25, "start"}));
  // Posted while gadget 7 exists, closed before it runs, then applied by Pump to a gadget that is
  // gone.
  ui.RunOnUiThread([&ui] { ui.SetGadgetText(7, "late"); });
  ui.CloseWindow(kWindow);
  this->probe.Pump();
  EXPECT_FALSE(ui.GadgetExists(7));
  // Asking for a missing gadget's text yields the empty string.
  EXPECT_EQ(ui.GetGadgetText(7), "");
}

// --- gadgets -----------------------------------------------------------------------------

TYPED_TEST(PlatformContract, TabOrderIsCreationOrder) {
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(this->Create({kWindow, 1, GadgetKind::Text, 0, 0, 10, 10, "label"}));
  ASSERT_TRUE(this->Create({kWindow, 3, GadgetKind::Frame, 5, 175, 630, 181, "frame"}));
  // Button 6 is created before 5, so the expected order follows creation, not numbers. The label
  // and the frame come before the buttons but are never reached.
  for (int gadget : {4, 6, 5, 22, 23}) {
    ASSERT_TRUE(this->Create({kWindow, gadget, GadgetKind::Button, gadget * 20, 195, 15, 15, std::to_string(gadget)}));
  }
  ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 48, 304, 547, 25, ""}));
  int focus = 4;
  // Starting at 4, Tab visits 6, 5, 22, 23, then the status field 7, and wraps back to 4.
  for (int gadget : {6, 5, 22, 23, 7, 4}) {
    const std::optional<int> next = this->probe.NextInTabOrder(kWindow, focus, true);
    ASSERT_TRUE(next.has_value()) << "after " << focus;
    EXPECT_EQ(*next, gadget);
    focus = *next;
  }
  // Backwards from the first button, the order wraps to the last gadget created.
  EXPECT_EQ(this->probe.NextInTabOrder(kWindow, 4, false), 7) << "Shift+Tab goes back";
  EXPECT_TRUE(this->probe.StatusLook(7).focusable) << "Tab reaches the status field and leaves it";
}

TYPED_TEST(PlatformContract, StatusFieldShowsLinesUnwrappedAndGivesBackTheTextSet) {
  ASSERT_TRUE(this->OpenMain());
  // Mixes a CRLF and a bare LF, and the middle line is far wider than the 100-pixel field.
  const std::string credits = "Letterloom 2.0\r\nA line far longer than the field is wide, which must not wrap\nthird";
  ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 20, 195, 100, 108, credits}));
  const contract::StatusFieldLook look = this->probe.StatusLook(7);
  EXPECT_TRUE(look.readOnly);
  EXPECT_TRUE(look.centred);
  EXPECT_TRUE(look.sunkenEdge);
  EXPECT_TRUE(look.focusable);
  EXPECT_EQ(this->probe.ShownLines(7),
            (std::vector<std::string>{"Letterloom 2.0", "A line far longer than the field is wide, which must not wrap",
                                      "third"}))
      << "lines break at their ends only, with no line end left in them";
  EXPECT_EQ(this->probe.ShownRows(7), 3) << "no wrapping";
  // The text comes back exactly as set, line ends included, even though the field shows them
  // split.
  EXPECT_EQ(this->ui.GetGadgetText(7), credits);
}

TYPED_TEST(PlatformContract, ColoursShowAsAsked) {
  platform::Platform& ui = this->ui;
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(this->Create({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, ""}));
  ASSERT_TRUE(this->Create({kWindow, 3, GadgetKind::Frame, 5, 175, 630, 181, "frame"}));
  ASSERT_TRUE(this->Create({kWindow, 4, GadgetKind::Button, 20, 195, 300, 45, "", -1, false, true}));
  ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 48, 304, 547, 25, ""}));
  ui.SetGadgetColours(2, Colour::SystemDefault(), Colour::Transparent());
  ui.SetGadgetColours(3, Colour::SystemDefault(), Colour::FromRgb(151, 151, 151));
  ui.SetGadgetColours(4, Colour::SystemDefault(), Colour::FromRgb(217, 200, 68));
  ui.SetGadgetColours(7, Colour::FromRgb(0, 0, 0), Colour::FromRgb(217, 200, 68));
  ui.SetWindowColour(kWindow, Colour::FromRgb(151, 151, 151));
  const std::optional<Rgb> gold = Rgb{217, 200, 68};
  const std::optional<Rgb> grey = Rgb{151, 151, 151};
  // (320, 345) lies inside text gadget 2, which spans 5..635 by 335..355.
  EXPECT_EQ(this->probe.ColourAt(kWindow, 320, 345), grey) << "the window shows through the transparent text";
  // The middle of button 4, which spans 20..320 by 195..240.
  EXPECT_EQ(this->probe.ColourAt(kWindow, 170, 217), gold) << "flat button face";
  // Inside status field 7, which spans 48..595 by 304..329.
  EXPECT_EQ(this->probe.ColourAt(kWindow, 300, 320), gold) << "status field background";
  EXPECT_EQ(this->probe.ColourAt(kWindow, 10, 10), grey);
  // Inside the frame (5..635 by 175..356) but clear of the button and the status field.
  EXPECT_EQ(this->probe.ColourAt(kWindow, 400, 260), grey) << "inside the frame";
}

// --- pictures and fonts ------------------------------------------------------------------

Pixmap Filled(int width, int height, Rgb colour) {
  // Builds opaque RGBA pixels, four bytes each. The product is taken in size_t and long so that
  // large sides do not overflow int.
  Pixmap pixmap{width, height, {}};
  pixmap.rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (long i = 0; i < static_cast<long>(width) * height; ++i) {
    pixmap.rgba.insert(pixmap.rgba.end(), {colour.red, colour.green, colour.blue, 255});
  }
  return pixmap;
}

TYPED_TEST(PlatformContract, PicturesGiveImagesTheirSizeAndBadPixmapsAreRefused) {
  platform::Platform& ui = this->ui;
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(ui.CreateImage(29, Filled(33, 25, {0, 26, 222})));
  // The gadget is 644 x 172, but the check below expects it to show the picture at the picture's
  // own 33 x 25.
  ASSERT_TRUE(this->Create({kWindow, 1, GadgetKind::Image, 0, 0, 644, 172, "", 29}));
  ASSERT_TRUE(this->Create({kWindow, 25, GadgetKind::ImageButton, 5, 100, 33, 25, "", 29}));
  EXPECT_EQ(this->probe.ShownSize(1), (contract::Size{33, 25}));
  EXPECT_EQ(this->probe.ButtonPictureSize(25), (contract::Size{33, 25}));
  // (16, 12) is the middle of the 33 x 25 picture drawn at the window's origin.
  EXPECT_EQ(this->probe.ColourAt(kWindow, 16, 12), (Rgb{0, 26, 222}));
  ui.CloseWindow(kWindow);  // frees the pictures the gadgets hold
  const Pixmap bad[] = {
      {0, 25, {}}, {33, 25, std::vector<std::uint8_t>(33 * 25 * 4 - 1)}, {-1, -1, {}}, {1 << 16, 1, {}},
  };
  for (const Pixmap& pixmap : bad) EXPECT_FALSE(ui.CreateImage(30, pixmap));
}

TYPED_TEST(PlatformContract, PicturesOverTheSizeLimitAreRefusedAndTheNumberKeepsItsPicture) {
  platform::Platform& ui = this->ui;
  constexpr int kLimit = platform::kMaxPictureSide;
  // A side exactly at the limit is taken. Number 31 is then replaced by a 7 x 5 picture, which the
  // two refused calls must leave in place.
  EXPECT_TRUE(ui.CreateImage(31, Filled(kLimit, 1, {1, 2, 3}))) << "the largest side is taken";
  ASSERT_TRUE(ui.CreateImage(31, Filled(7, 5, {1, 2, 3})));
  EXPECT_FALSE(ui.CreateImage(31, Filled(kLimit + 1, 1, {1, 2, 3})));
  EXPECT_FALSE(ui.CreateImage(31, Filled(1, kLimit + 1, {1, 2, 3})));
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(this->Create({kWindow, 1, GadgetKind::Image, 0, 0, 644, 172, "", 31}));
  EXPECT_EQ(this->probe.ShownSize(1), (contract::Size{7, 5}));
}

TYPED_TEST(PlatformContract, FontsTheBackendsCannotMakeAreRefusedAndUnknownNumbersChangeNothing) {
  platform::Platform& ui = this->ui;
  ASSERT_TRUE(this->OpenMain());
  ASSERT_TRUE(ui.LoadFont(40, {"arial", 11, false}));
  ASSERT_TRUE(this->Create({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, "a"}));
  const std::string unset = this->probe.ShownFont(2);
  ui.SetGadgetFont(2, 40);
  const std::string arial = this->probe.ShownFont(2);
  EXPECT_NE(arial, unset);
  // Both refusals here target number 40, which already holds arial; the last check shows it keeps
  // it.
  EXPECT_FALSE(ui.LoadFont(40, {"", 11, false}));
  EXPECT_FALSE(ui.LoadFont(40, {"arial", 0, false}));
  EXPECT_FALSE(ui.LoadFont(41, {"arial", -3, true}));
  ui.SetGadgetFont(2, 41);  // refused, so never loaded
  EXPECT_EQ(this->probe.ShownFont(2), arial);
  // Number 99 was never loaded, so the gadget keeps its font.
  ui.SetGadgetFont(2, 99);
  EXPECT_EQ(this->probe.ShownFont(2), arial);
  ASSERT_TRUE(this->Create({kWindow, 16, GadgetKind::Text, 5, 5, 280, 20, "b"}));
  ui.SetGadgetFont(16, 40);
  EXPECT_EQ(this->probe.ShownFont(16), arial) << "font 40 kept its first font";
}

// --- windows, requesters, the program's end -----------------------------------------------

TYPED_TEST(PlatformContract, WindowsWithoutAClientAreaAreRefused) {
  // Zero width, zero height, a popup with no width, and a negative width. Each must be refused and
  // leave window 11 closed.
  const WindowSpec empty[] = {
      {kOtherWindow, "Empty", 0, 0, kMainStyle},
      {kOtherWindow, "Empty", 640, 0, kMainStyle},
      {kOtherWindow, "Empty", 0, 359, platform::kPopup},
      {kOtherWindow, "Empty", -640, 359, kMainStyle},
  };
  for (const WindowSpec& spec : empty) {
    EXPECT_FALSE(this->ui.OpenWindow(spec)) << spec.clientWidth << " x " << spec.clientHeight;
    EXPECT_FALSE(this->ui.IsWindowOpen(kOtherWindow));
  }
}

TYPED_TEST(PlatformContract, FileRequesterRefusesAFileInAMissingFolder) {
  const fake::TempDir folder;
  // The text is queued before the requester opens; the probe types it in and confirms it there.
  this->probe.TypeInNextRequester(kInMissingFolder);
  EXPECT_EQ(this->ui.FileRequester({platform::RequesterKind::Open, "Choose", folder.Path(), ""}), "");
  const contract::RequesterSeen seen = this->probe.FinishRequester();
  // The requester warned about the missing folder and stayed open instead of returning the path.
  EXPECT_TRUE(seen.warned);
  EXPECT_TRUE(seen.stayedOpen);
}

// The real backends run the work on a thread of its own, where such a call
// is a race they cannot tell from a right one; the fake runs it inline and
// knows, and stops the test program so that the tests on it catch the call.
TYPED_TEST(PlatformContract, CallsFromWorkOtherThanThreeAreFlagged) {
  // if constexpr, so the fake's branch is never instantiated for the real backends.
  if constexpr (!kIsFake<TypeParam>) {
    GTEST_SKIP() << "not probed on " << TypeParam::kName
                 << ": the work runs on another thread, which the backend does not watch";
  } else {
    // Death tests here run in a re-executed copy of the test program, as gtest's threadsafe style
    // does.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::Platform& ui = this->ui;
    ASSERT_TRUE(this->OpenMain());
    ASSERT_TRUE(this->Create({kWindow, 7, GadgetKind::StatusField, 48, 304, 547, 25, "start"}));
    // The three allowed calls, and the posted change that the wait lets the user-interface thread apply.
    ui.RunKeepingPainted([&ui] {
      ui.StartThread([&ui] { ui.RunOnUiThread([&ui] { ui.SetGadgetText(7, "posted"); }); });
      ui.Delay(10);
    });
    // The change posted from the thread has been applied by the time RunKeepingPainted returns.
    EXPECT_EQ(ui.GetGadgetText(7), "posted");
    EXPECT_DEATH(ui.RunKeepingPainted([&ui] { ui.SetGadgetText(7, "direct"); }),
                 "SetGadgetText called from the work of RunKeepingPainted");
    EXPECT_DEATH(ui.StartThread([&ui] { ui.CloseWindow(kWindow); }), "CloseWindow called from a thread");
    // Never set; RunCancellable needs one.
    std::atomic<bool> cancel{false};
    // The expected message for work given to RunCancellable also names RunKeepingPainted.
    EXPECT_DEATH(ui.RunCancellable([&ui] { ui.ShowMessageBox("a", "b", platform::kMbOk); }, cancel),
                 "ShowMessageBox called from the work of RunKeepingPainted");
  }
}

// EndProcess ends the program where it is called: nothing after it runs and
// no frame of the program is unwound.
TYPED_TEST(PlatformContract, EndProcessEndsTheProgramThereWithItsCode) {
  platform::Platform& ui = this->ui;
  if constexpr (kIsFake<TypeParam>) {
    // Its destructor records unwinding, so an EndProcess that returned or threw would set
    // `unwound`.
    struct Unwound {
      bool& flag;
      ~Unwound() { flag = true; }
    };
    bool unwound = false;
    bool after = false;
    // RunUntilEnd yields the code passed to EndProcess, or nullopt when the work returns on its
    // own.
    EXPECT_EQ(fake::RunUntilEnd([&] {
                const Unwound frame{unwound};
                ui.EndProcess(3);
                after = true;
              }),
              3);
    EXPECT_FALSE(after);
    EXPECT_FALSE(unwound);
    EXPECT_EQ(fake::RunUntilEnd([] {}), std::nullopt) << "a program that returns has not ended";
  } else {
    // Code that runs after EndProcess, or a frame unwound, would end the process with another code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child process. Leaving the block, or unwinding `frame`, runs the destructor and
    // exits with 4, so only exit code 3 passes.
    EXPECT_EXIT(
        {
          struct Unwound {
            ~Unwound() { std::_Exit(4); }
          } frame;
          ui.EndProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
  }
}

}  // namespace
