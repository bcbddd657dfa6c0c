// The Win32 backend of the windowing layer, driven through its interface under Wine on an X display.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "platform/win32/dialogs.h"
#include "tests/support/win32_backend.h"

namespace {

using platform::Colour;
using platform::Event;
using platform::EventKind;
using platform::GadgetKind;
using platform::WindowSpec;
using platform::win32::Narrow;
using win32test::AnswerDialog;
using win32test::ClassOf;
using win32test::FileNameBox;
using win32test::PlaceInParent;
using win32test::Pump;
using win32test::PumpFor;
using win32test::TextOf;
using win32test::TopWindowTitled;

// The first window case checks that these flags give WS_CAPTION, WS_SYSMENU and WS_MINIMIZEBOX,
// with no maximize box and no sizing frame.
constexpr unsigned kMainStyle = platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox;
// These are numbers in the platform interface, not control ids; TearDown closes them and the
// numbers 15 and 24.
constexpr int kWindow = 0;
constexpr int kOtherWindow = 11;
constexpr int kFileTypeBox = 0x470;    // cmb1: the list of patterns
// This control id is used to reach the static control that holds a message box's text.
constexpr int kMessageBoxText = 0xFFFF;

// Each test drives the backend through its Platform interface and then checks the real windows
// with plain Win32 calls.
class Win32PlatformTest : public ::testing::Test {
 protected:
  // Every window number the tests open is closed here, so a failed assertion does not leave a
  // window titled like the next test's.
  void TearDown() override {
    for (int window : {kWindow, kOtherWindow, 15, 24}) ui.CloseWindow(window);
  }

  // The window is opened through the interface and then found again by its title, which gives the
  // real HWND.
  HWND Open(const WindowSpec& spec) {
    EXPECT_TRUE(ui.OpenWindow(spec));
    return TopWindowTitled(spec.title);
  }
  HWND OpenMain() { return Open({kWindow, "Main", 640, 359, kMainStyle}); }
  HWND Gadget(HWND window, int number) { return GetDlgItem(window, number); }

  platform::Platform& ui = win32test::Backend();
};

// For the check to pass, every bit in present must be set in the window's style and every bit in
// absent must be clear.
struct WindowCase {
  const char* name;
  WindowSpec spec;
  DWORD present;
  DWORD absent;
};

TEST_F(Win32PlatformTest, WindowsHaveTheirClientSizePlaceAndStyles) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The "result at a place" case sets centred to false and gives 330, 155, so it takes the last
  // branch below; the "larger than the screen" case takes the first branch.
  const WindowCase cases[] = {
      {"main", {kWindow, "Main", 640, 359, kMainStyle}, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
       WS_MAXIMIZEBOX | WS_THICKFRAME | WS_POPUP},
      {"language", {24, "Language", 117, 56, platform::kTitleBar}, WS_CAPTION,
       WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME},
      {"progress popup", {15, "", 292, 30, platform::kPopup}, WS_POPUP | WS_DISABLED, WS_CAPTION | WS_THICKFRAME},
      {"result at a place", {kOtherWindow, "Result", 640, 660, platform::kTitleBar | platform::kSystemMenu, false, 330, 155},
       WS_CAPTION | WS_SYSMENU, WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME},
      {"larger than the screen", {kWindow, "Huge", screenWidth + 200, screenHeight + 100, kMainStyle}, WS_CAPTION,
       WS_MAXIMIZEBOX},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ui.OpenWindow(c.spec));
    ASSERT_TRUE(ui.IsWindowOpen(c.spec.number));
    HWND window = TopWindowTitled(c.spec.title);
    ASSERT_NE(window, nullptr);
    PumpFor(std::chrono::milliseconds(300));  // the window manager frames it meanwhile
    RECT client;
    GetClientRect(window, &client);
    RECT outer;
    GetWindowRect(window, &outer);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    // The oversized window is shrunk by the system, so only upper bounds and the top-left corner
    // are checked.
    if (c.spec.clientWidth > screenWidth) {
      // The system keeps a window within the screen's size: it starts at the
      // screen's top-left corner, its frame maybe just beyond it.
      EXPECT_LE(client.right, c.spec.clientWidth);
      EXPECT_LE(outer.left, 0);
      EXPECT_LE(outer.top, 0);
    } else if (c.spec.centred) {
      EXPECT_EQ(client.right, c.spec.clientWidth);
      EXPECT_EQ(client.bottom, c.spec.clientHeight);
      // The free space is split evenly. For example, a screen 1024 wide and a frame 646 wide give
      // a left edge of (1024 - 646) / 2 = 189. The min keeps a frame wider than the screen at 0.
      EXPECT_EQ(outer.left, (screenWidth - std::min(outerWidth, screenWidth)) / 2);
      EXPECT_EQ(outer.top, (screenHeight - std::min(outerHeight, screenHeight)) / 2);
    } else {
      EXPECT_EQ(client.right, c.spec.clientWidth);
      EXPECT_EQ(client.bottom, c.spec.clientHeight);
      // The outer rectangle, frame included, starts at the given x and y, while the client area
      // keeps the requested size.
      EXPECT_EQ(outer.left, c.spec.x);
      EXPECT_EQ(outer.top, c.spec.y);
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    EXPECT_EQ(style & c.present, c.present) << std::hex << style;
    EXPECT_EQ(style & c.absent, 0u) << std::hex << style;
    EXPECT_TRUE(IsWindowVisible(window));
    // Closing through the interface must destroy the HWND as well, which IsWindow checks below.
    ui.CloseWindow(c.spec.number);
    EXPECT_FALSE(ui.IsWindowOpen(c.spec.number));
    EXPECT_FALSE(IsWindow(window));
  }
}

TEST_F(Win32PlatformTest, MouseAndKeyboardPressButtonsThroughTheLoop) {
  HWND window = OpenMain();
  // The trailing true on both buttons is what makes Tab move between them later; this is the only
  // test that gives it.
  ASSERT_TRUE(ui.CreateGadget({kWindow, 4, GadgetKind::Button, 20, 195, 300, 45, "first", -1, false, true}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 6, GadgetKind::Button, 325, 195, 300, 45, "second", -1, false, true}));
  ui.SetGadgetColours(4, Colour::SystemDefault(), Colour::FromRgb(217, 200, 68));
  SetForegroundWindow(window);
  Pump();
  // This point is the middle of button 4: 20 + 300 / 2 = 170 and 195 + 45 / 2 = 217 in integer
  // division.
  POINT centre{170, 217};
  ClientToScreen(window, &centre);
  SetCursorPos(centre.x, centre.y);
  // The records are zeroed, so everything but the type and the down or up flag is zero and the two
  // records form one click at the cursor.
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  Event event = ui.WaitEvent();
  EXPECT_EQ(event.kind, EventKind::Gadget);
  EXPECT_EQ(event.gadget, 4);
  EXPECT_EQ(GetFocus(), Gadget(window, 4));

  // Tab moves on to the next button, Space presses it, Enter too.
  INPUT keys[6] = {};
  const WORD pressed[] = {VK_TAB, VK_SPACE, VK_RETURN};
  // Record 2i presses the key and record 2i + 1 releases it with KEYEVENTF_KEYUP.
  for (int i = 0; i < 3; ++i) {
    keys[2 * i].type = keys[2 * i + 1].type = INPUT_KEYBOARD;
    keys[2 * i].ki.wVk = keys[2 * i + 1].ki.wVk = pressed[i];
    keys[2 * i + 1].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(6, keys, sizeof(INPUT));
  // Tab gives no event, while Space and Enter each press button 6 once, so exactly two events are
  // awaited.
  for (int i = 0; i < 2; ++i) {
    event = ui.WaitEvent();
    EXPECT_EQ(event.kind, EventKind::Gadget);
    EXPECT_EQ(event.gadget, 6);
  }
  EXPECT_EQ(GetFocus(), Gadget(window, 6));
}

TEST_F(Win32PlatformTest, NestedLoopTakesTheEventsOfEveryWindow) {
  HWND main = OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 5, GadgetKind::Button, 20, 250, 605, 45, "PNG -> TXT"}));
  // BM_CLICK is sent synchronously, so the gadget event is waiting before WaitEvent is called.
  SendMessageW(Gadget(main, 5), BM_CLICK, 0, 0);
  ASSERT_EQ(ui.WaitEvent().gadget, 5);  // the outer loop starts a job, which opens a window with a loop of its own
  HWND result = Open({kOtherWindow, "Result", 640, 660, platform::kTitleBar | platform::kSystemMenu, false, 330, 155});
  ASSERT_TRUE(ui.CreateGadget({kOtherWindow, 14, GadgetKind::Button, 5, 560, 630, 45, "Copy"}));
  // The three messages are handed to RunOnUiThread, and the inner loop below must receive them in
  // this order: a click on the main window, a click on the result window, then the close request.
  ui.RunOnUiThread([&] {
    SendMessageW(Gadget(main, 5), BM_CLICK, 0, 0);
    SendMessageW(Gadget(result, 14), BM_CLICK, 0, 0);
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  // A close request carries no gadget, so it is recorded as -1 and ends the inner loop.
  std::vector<std::pair<int, int>> inner;  // window, gadget (-1: close request)
  for (;;) {
    const Event event = ui.WaitEvent();
    inner.emplace_back(event.window, event.kind == EventKind::CloseRequest ? -1 : event.gadget);
    if (event.kind == EventKind::CloseRequest) break;
  }
  ui.CloseWindow(kOtherWindow);
  ui.ShowWindowAgain(kWindow);
  EXPECT_EQ(inner, (std::vector<std::pair<int, int>>{{kWindow, 5}, {kOtherWindow, 14}, {kWindow, -1}}));
  // After the inner loop has ended, the outer loop must still get the main window's events.
  SendMessageW(Gadget(main, 5), BM_CLICK, 0, 0);
  EXPECT_EQ(ui.WaitEvent().gadget, 5) << "the outer loop goes on";
  EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(Win32PlatformTest, TextsAndCaptionsShowAsGiven) {
  HWND window = OpenMain();
  // The literal is split after \xA7 because 'a' is a hex digit and would otherwise become part of
  // the escape. The trailing true is what the SS_CENTER check below expects.
  ASSERT_TRUE(ui.CreateGadget({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, "Fran\xC3\xA7" "ais & more", -1, true}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 3, GadgetKind::Frame, 5, 175, 630, 181, "Tagline"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 22, GadgetKind::Button, 600, 305, 25, 25, "@"}));
  EXPECT_EQ(TextOf(Gadget(window, 2)), L"Fran\u00E7ais & more");
  EXPECT_TRUE(GetWindowLongPtrW(Gadget(window, 2), GWL_STYLE) & SS_CENTER);
  // With SS_NOPREFIX the & shows as itself instead of underlining the next letter.
  EXPECT_TRUE(GetWindowLongPtrW(Gadget(window, 2), GWL_STYLE) & SS_NOPREFIX);
  EXPECT_EQ(GetWindowLongPtrW(Gadget(window, 3), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
  // The three UTF-8 bytes of the euro sign become one UTF-16 unit in the control and read back as
  // the same three bytes.
  ui.SetGadgetText(22, "\xE2\x82\xAC");
  EXPECT_EQ(TextOf(Gadget(window, 22)), L"\u20AC");
  EXPECT_EQ(ui.GetGadgetText(22), "\xE2\x82\xAC");
  ui.SetGadgetHidden(22, true);
  EXPECT_FALSE(IsWindowVisible(Gadget(window, 22)));
  ui.SetGadgetHidden(22, false);
  EXPECT_TRUE(IsWindowVisible(Gadget(window, 22)));
  ui.MoveGadget(22, 20, 195, 605, 108);
  // PlaceInParent gives the rectangle in the parent's client coordinates, so it matches the x, y,
  // width and height passed to MoveGadget.
  const RECT moved = PlaceInParent(Gadget(window, 22));
  EXPECT_EQ(moved.left, 20);
  EXPECT_EQ(moved.top, 195);
  EXPECT_EQ(moved.right - moved.left, 605);
  EXPECT_EQ(moved.bottom - moved.top, 108);
}

TEST_F(Win32PlatformTest, GroupBoxStaysBehindGadgetsMadeAroundIt) {
  HWND window = OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, "footer"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 3, GadgetKind::Frame, 5, 175, 630, 181, "tagline"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 4, GadgetKind::Button, 20, 195, 300, 45, "button"}));
  // GW_HWNDLAST on any child gives the last sibling. The frame must be there even though the
  // button was created after it, or the frame would paint over the button.
  EXPECT_EQ(GetWindow(Gadget(window, 2), GW_HWNDLAST), Gadget(window, 3)) << "the frame is last in the z-order";
}

TEST_F(Win32PlatformTest, FocusGoesToTheFirstFocusableGadgetAndComesBackToTheWindow) {
  HWND main = OpenMain();
  PumpFor(std::chrono::milliseconds(100));
  // Focus only lands in the active window, so the checks below depend on the main window being
  // active first.
  ASSERT_EQ(GetActiveWindow(), main);
  ASSERT_TRUE(ui.CreateGadget({kWindow, 1, GadgetKind::Text, 0, 0, 10, 10, "label"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 4, GadgetKind::Button, 20, 195, 300, 45, "first"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 6, GadgetKind::Button, 325, 195, 300, 45, "second"}));
  // The text gadget is skipped and the first button takes the focus.
  EXPECT_EQ(GetFocus(), Gadget(main, 4));
  SetFocus(Gadget(main, 6));
  HWND other = Open({kOtherWindow, "Result", 640, 660, platform::kTitleBar | platform::kSystemMenu, false, 330, 155});
  ASSERT_TRUE(ui.CreateGadget({kOtherWindow, 14, GadgetKind::Button, 5, 560, 630, 45, "Copy"}));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(GetFocus(), Gadget(other, 14));
  ui.ShowWindowAgain(kWindow);
  PumpFor(std::chrono::milliseconds(100));
  // Showing the main window again must restore the focus to button 6, which was set by hand above,
  // and not to the first button.
  EXPECT_EQ(GetFocus(), Gadget(main, 6)) << "the gadget that had it";
}

TEST_F(Win32PlatformTest, FontsHaveTheirFacePointSizeWeightAndQuality) {
  HWND window = OpenMain();
  ASSERT_TRUE(ui.LoadFont(0, {"arial", 11, false}));
  ASSERT_TRUE(ui.LoadFont(17, {"Microsoft Sans Serif", 12, true}));
  // An empty face name or a size of 0 is refused.
  EXPECT_FALSE(ui.LoadFont(2, {"", 11, false}));
  EXPECT_FALSE(ui.LoadFont(2, {"arial", 0, false}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, "a"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 16, GadgetKind::Text, 5, 5, 280, 20, "b"}));
  ui.SetGadgetFont(2, 0);
  ui.SetGadgetFont(16, 17);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  struct Case {
    int gadget;
    const wchar_t* face;
    int points;
    LONG weight;
  } cases[] = {{2, L"arial", 11, FW_NORMAL}, {16, L"Microsoft Sans Serif", 12, FW_BOLD}};
  for (const Case& c : cases) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(Gadget(window, c.gadget), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    ASSERT_NE(GetObjectW(font, sizeof(description), &description), 0);
    EXPECT_STREQ(description.lfFaceName, c.face);
    // lfHeight is the negative character height in pixels. At 96 dpi, 11 points give -MulDiv(11,
    // 96, 72) = -15, with 1056 / 72 = 14.67 rounded.
    EXPECT_EQ(description.lfHeight, -MulDiv(c.points, dpi, 72));
    EXPECT_EQ(description.lfWeight, c.weight);
    EXPECT_EQ(description.lfQuality, PROOF_QUALITY);
  }
  // Loading font 17 again leaves the gadget that shows the old one drawable.
  ASSERT_TRUE(ui.LoadFont(17, {"Microsoft Sans Serif", 12, true}));
  // Gadget 16 still holds the handle of the first font 17, and GetObjectW succeeds only while that
  // handle is still a live font.
  auto shown = reinterpret_cast<HFONT>(SendMessageW(Gadget(window, 16), WM_GETFONT, 0, 0));
  LOGFONTW still{};
  EXPECT_NE(GetObjectW(shown, sizeof(still), &still), 0);
}

HWND BalloonOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  // Each top-level window of this thread is visited. The callback returns FALSE to stop at the
  // first balloon tooltip owned by owner, so found stays null when there is none.
  EnumThreadWindows(GetCurrentThreadId(), [](HWND window, LPARAM data) -> BOOL {
    auto* s = reinterpret_cast<Search*>(data);
    if (GetWindow(window, GW_OWNER) != s->owner || ClassOf(window) != L"tooltips_class32") return TRUE;
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & TTS_BALLOON)) return TRUE;
    s->found = window;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(Win32PlatformTest, BalloonTipWrapsAtItsWidthAndShowsOnHover) {
  HWND window = OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 22, GadgetKind::Button, 600, 305, 25, 25, "@"}));
  const std::string text = "Check & download a newer version of the program from the maker's web server";
  // A nonzero result means the tip was added; gadget 99 does not exist and gives 0.
  EXPECT_NE(ui.AddBalloonTip(kWindow, 22, text, 180), 0);
  EXPECT_EQ(ui.AddBalloonTip(kWindow, 99, text, 180), 0) << "no such gadget";
  HWND balloon = BalloonOf(window);
  ASSERT_NE(balloon, nullptr);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(balloon, GWL_STYLE));
  EXPECT_EQ(style & (WS_POPUP | TTS_BALLOON | TTS_NOPREFIX), static_cast<DWORD>(WS_POPUP | TTS_BALLOON | TTS_NOPREFIX));
  EXPECT_EQ(SendMessageW(balloon, TTM_GETMAXTIPWIDTH, 0, 0), 180);
  // Exactly one tool is registered on the balloon, the one for gadget 22.
  EXPECT_EQ(SendMessageW(balloon, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(balloon, TTM_GETTIPBKCOLOR, 0, 0)), GetSysColor(COLOR_INFOBK));

  SetForegroundWindow(window);
  // This point is the middle of button 22: 600 + 25 / 2 = 612 and 305 + 25 / 2 = 317.
  POINT over{612, 317};
  ClientToScreen(window, &over);
  // The cursor starts 3 pixels off and is moved onto the button after pumping, so a movement onto
  // the button takes place.
  SetCursorPos(over.x - 3, over.y - 3);
  PumpFor(std::chrono::milliseconds(100));
  SetCursorPos(over.x, over.y);
  // The balloon appears after the hover delay, so messages are pumped for up to 5 seconds until it
  // is visible.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!IsWindowVisible(balloon) && std::chrono::steady_clock::now() < end) PumpFor(std::chrono::milliseconds(50));
  ASSERT_TRUE(IsWindowVisible(balloon)) << "shown when the pointer rests on the button";
  RECT shown;
  GetWindowRect(balloon, &shown);
  HDC dc = GetDC(balloon);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(balloon, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(balloon, dc);
  // The 60 pixels allow for the balloon's margins around the 180-pixel text width, and a height of
  // at least three lines shows that the text wrapped.
  EXPECT_LT(shown.right - shown.left, 180 + 60) << "no wider than its maximum and its margins";
  EXPECT_GE(shown.bottom - shown.top, 3 * metrics.tmHeight) << "wrapped onto more lines";
}

TEST_F(Win32PlatformTest, PlainToolTipIsRegisteredForTheGadget) {
  HWND window = OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 25, GadgetKind::Button, 5, 0, 33, 25, "fr"}));
  ui.SetGadgetToolTip(25, "Fran\xC3\xA7" "ais");
  // The second call must replace the tool and not add one, so the tool count below stays 1.
  ui.SetGadgetToolTip(25, "Fran\xC3\xA7" "ais!");  // replaces the first
  HWND tips = nullptr;
  // This finds the first tooltip window of this thread that lacks TTS_BALLOON and stops there.
  EnumThreadWindows(GetCurrentThreadId(), [](HWND found, LPARAM data) -> BOOL {
    if (ClassOf(found) != L"tooltips_class32" || (GetWindowLongPtrW(found, GWL_STYLE) & TTS_BALLOON)) return TRUE;
    *reinterpret_cast<HWND*>(data) = found;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&tips));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(GetWindow(tips, GW_OWNER), window);
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t text[80] = {};
  TOOLINFOW tool{};
  // The tool is identified by the owner window plus the gadget's HWND as uId, and 80 is the buffer
  // length in wide characters.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(Gadget(window, 25));
  tool.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, L"Fran\u00E7ais!");
}

// --- clipboard, requesters, message boxes ------------------------------------------------

std::string ClipboardBytes(UINT format) {
  // The returned text is "<not opened>" if the clipboard cannot be opened and empty if the format
  // is absent.
  if (!OpenClipboard(nullptr)) return "<not opened>";
  std::string bytes;
  if (HANDLE data = GetClipboardData(format)) {
    // The bytes are copied up to the first NUL while the handle is locked.
    bytes = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return bytes;
}

// The text in the ANSI code page, "?" for what it lacks; `whole` says
// whether it had every character.
std::string InAnsiCodePage(const std::wstring& text, bool* whole = nullptr) {
  char bytes[64] = {};
  BOOL lost = FALSE;
  // Length -1 converts the terminating NUL too, and 64 bytes hold the test strings.
  // WC_NO_BEST_FIT_CHARS turns a character the code page lacks into the default character instead
  // of a look-alike, and sets lost.
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, bytes, sizeof(bytes), nullptr, &lost);
  if (whole != nullptr) *whole = !lost;
  return bytes;
}

TEST_F(Win32PlatformTest, ClipboardHoldsTheTextInTheAnsiCodePageAndInUnicode) {
  const struct {
    std::string text;
    std::wstring wide;
  } cases[] = {
      {"caf\xC3\xA9\r\nline two\n", L"caf\u00E9\r\nline two\n"},
      {"\xCE\xA9 is not in every code page", L"\u03A9 is not in every code page"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ui.SetClipboardText(c.text));
    bool ansiHoldsIt = false;
    const std::string ansi = InAnsiCodePage(c.wide, &ansiHoldsIt);
    EXPECT_EQ(ClipboardBytes(CF_TEXT), ansi) << "CF_TEXT in code page " << GetACP();
    // Read back as the ANSI code page's bytes where they hold the whole
    // text, whole as UTF-8 where they do not.
    EXPECT_EQ(ui.GetClipboardText(), ansiHoldsIt ? ansi : c.text) << "code page " << GetACP();
  }
  // A text another program put there as CF_TEXT only is read through the ANSI code page.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const char plain[] = "plain text";
  // Once SetClipboardData accepts the GMEM_MOVEABLE block, the system owns it, so it is not freed
  // here.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(plain));
  memcpy(GlobalLock(memory), plain, sizeof(plain));
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
  EXPECT_EQ(ui.GetClipboardText(), "plain text");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // An empty clipboard gives nullopt, not an empty string.
  EXPECT_EQ(ui.GetClipboardText(), std::nullopt);
}

TEST(Win32Filters, PatternListBecomesTheRequesterFilter) {
  using namespace std::string_literals;
  const struct {
    std::string pattern;
    // Each label and pattern is NUL-ended and the whole list ends in one more NUL; the s suffix
    // keeps the embedded NULs in the wstring. A label with no pattern gets *.*, and an empty
    // pattern gives an empty filter.
    std::wstring filter;
  } cases[] = {
      {"", L""},
      {"PNG|*.png", L"PNG\0*.png\0\0"s},
      {"Pictures|*.png;*.jpg|All|*.*", L"Pictures\0*.png;*.jpg\0All\0*.*\0\0"s},
      {"Text (*.txt)|*.txt|Other (*.*)|*.*", L"Text (*.txt)\0*.txt\0Other (*.*)\0*.*\0\0"s},
      {"Lonely label", L"Lonely label\0*.*\0\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::win32::FilterFromPattern(c.pattern), c.filter) << c.pattern;
}

std::filesystem::path MakeTempFolder() {
  wchar_t base[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, base);
  // The process id in the folder name keeps test processes running at once apart, and
  // create_directories accepts a folder that already exists.
  std::filesystem::path folder = std::filesystem::path(base) / ("letterloom-win32-test-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  return folder;
}

TEST_F(Win32PlatformTest, FileRequesterGivesTheFullPathTypedOrNothingWhenCancelled) {
  const std::filesystem::path folder = MakeTempFolder();
  // The start folder ends in a backslash, so each expected path is this string plus the typed
  // name.
  const std::string start = Narrow(folder.wstring()) + "\\";
  OpenMain();
  struct Case {
    platform::RequesterKind kind;
    std::wstring typed;  // empty: cancel
    std::string expected;
  } cases[] = {
      {platform::RequesterKind::Open, L"new.txt", start + "new.txt"},
      {platform::RequesterKind::Save, L"picture", start + "picture"},
      {platform::RequesterKind::Save, L"", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> filters;
    LRESULT selected = -1;
    std::wstring title;
    // The thread records the dialog's title, every entry and the selection of the file-type list,
    // then cancels or types the name and presses OK.
    std::thread answer = AnswerDialog("Choose", [&](HWND dialog) {
      title = TextOf(dialog);
      HWND types = GetDlgItem(dialog, kFileTypeBox);
      const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        wchar_t item[128] = {};
        SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        filters.push_back(item);
      }
      selected = SendMessageW(types, CB_GETCURSEL, 0, 0);
      if (c.typed.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed.c_str()));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // The last field, 1, must show up as list selection 1, the zero-based index of "Other".
    const std::string chosen = ui.FileRequester({c.kind, "Choose", start, "Text (*.txt)|*.txt|Other|*.*", 1});
    answer.join();
    EXPECT_EQ(chosen, c.expected);
    EXPECT_EQ(title, L"Choose");
    EXPECT_EQ(filters, (std::vector<std::wstring>{L"Text (*.txt)", L"Other"}));
    EXPECT_EQ(selected, 1);
    // The main window must be enabled again once the requester has returned, whether it was
    // answered or cancelled.
    EXPECT_TRUE(IsWindowEnabled(TopWindowTitled("Main"))) << "enabled again";
  }
  std::filesystem::remove_all(folder);
}

// True when `lower` comes after `upper` in the system's front-to-back order of top-level windows.
bool IsAbove(HWND upper, HWND lower) {
  // The walk goes down the z-order from upper; reaching the end without meeting lower gives false.
  for (HWND window = GetWindow(upper, GW_HWNDNEXT); window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == lower) return true;
  }
  return false;
}

// The progress popup stays above its owner but never covers a message box the program opens
// while it is shown (the update check's question): not topmost, below the box in the system's
// z-order, and on the screen the popup's colour does not show through the middle of the box
// (under Wine an unmanaged popup would, whatever the z-order: the backend hides it while the
// box is up). Once the box has gone the popup is shown again.
TEST_F(Win32PlatformTest, ProgressPopupLiesBelowAMessageBox) {
  constexpr COLORREF kAmber = RGB(232, 182, 89);
  HWND main = OpenMain();
  // The popup is owned by the main window, the last field, and GetWindow below checks that owner.
  ASSERT_TRUE(ui.OpenWindow({15, "", 292, 30, platform::kPopup, true, 0, 0, kWindow}));
  ui.SetWindowColour(15, Colour::FromRgb(232, 182, 89));
  // The popup is found by the backend's window class and its empty title.
  HWND popup = FindWindowW(platform::win32::kTopWindowClass, L"");
  ASSERT_NE(popup, nullptr);
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "a topmost popup covers every box";
  EXPECT_EQ(GetWindow(popup, GW_OWNER), main);
  EXPECT_TRUE(IsAbove(popup, main));

  bool boxAbove = false;
  bool overlap = false;
  COLORREF seen = kAmber;
  // The box titled "@" is answered from this thread. It checks the z-order and the overlap,
  // samples the screen at the middle of the overlap for up to 3 seconds until the pixel is no
  // longer amber, then presses No.
  std::thread answer = AnswerDialog("@", [&](HWND box) {
    boxAbove = IsAbove(box, popup);
    RECT boxRect;
    RECT popupRect;
    RECT both;
    GetWindowRect(box, &boxRect);
    GetWindowRect(popup, &popupRect);
    overlap = IntersectRect(&both, &boxRect, &popupRect) != 0;
    // What the screen shows where both lie, once the box has painted itself.
    const POINT middle{(both.left + both.right) / 2, (both.top + both.bottom) / 2};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Without an overlap no pixel is read and seen keeps its starting amber; the ASSERT below
    // stops the test first.
    while (overlap && std::chrono::steady_clock::now() < end) {
      HDC screen = GetDC(nullptr);
      seen = GetPixel(screen, middle.x, middle.y);
      ReleaseDC(nullptr, screen);
      if (seen != kAmber) break;
      Sleep(50);
    }
    PostMessageW(box, WM_COMMAND, IDNO, 0);
  });
  EXPECT_EQ(ui.ShowMessageBox("@", "Version 2.1 is online, do you want to download it ?", platform::kMbYesNo),
            platform::kAnswerNo);
  answer.join();
  EXPECT_TRUE(boxAbove) << "the box is not above the popup in the z-order";
  ASSERT_TRUE(overlap) << "the box and the popup should share the middle of the screen";
  EXPECT_NE(seen, kAmber) << "the popup shows through the box";
  // The popup must still be open and visible after the box, not closed.
  EXPECT_TRUE(ui.IsWindowOpen(15));
  EXPECT_TRUE(IsWindowVisible(popup)) << "the popup is shown again after the box";
  // The owner's activation after the box reaches the window system a moment later.
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(IsAbove(popup, main));
  ui.CloseWindow(15);
}

TEST_F(Win32PlatformTest, MessageBoxShowsPlainTextTheButtonsOfItsTypeAndAnswers) {
  HWND window = OpenMain();
  struct Case {
    unsigned type;
    int press;  // the button the user presses
    std::optional<bool> icon;  // nothing: the system's choice
    int answer;
  } cases[] = {
      {0x00, IDOK, false, platform::kAnswerOk},
      {0x40, IDOK, true, platform::kAnswerOk},
      {0x50, IDOK, std::nullopt, platform::kAnswerOk},  // information and error bits at once
      {0x24, IDYES, true, platform::kAnswerYes},
      {0x24, IDNO, true, platform::kAnswerNo},
  };
  for (const Case& c : cases) {
    std::wstring shown;
    bool hasIcon = false;
    bool yesNo = false;
    bool mainDisabled = false;
    std::thread answer = AnswerDialog("Info", [&](HWND box) {
      shown = TextOf(GetDlgItem(box, kMessageBoxText));
      // A child counts as an icon only if it is a visible Static control with SS_ICON style and an
      // icon handle set.
      for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const bool iconStatic = ClassOf(child) == L"Static" &&
                                (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (iconStatic && IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0) != 0) hasIcon = true;
      }
      yesNo = GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr;
      mainDisabled = !IsWindowEnabled(window);
      PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
    });
    // The markup and the & must show unchanged, as plain text.
    EXPECT_EQ(ui.ShowMessageBox("Info", "File <b>a&b</b> saved", c.type), c.answer) << std::hex << c.type;
    answer.join();
    EXPECT_EQ(shown, L"File <b>a&b</b> saved");
    // A case with nullopt skips the icon check.
    if (c.icon) {
      EXPECT_EQ(hasIcon, *c.icon) << std::hex << c.type;
    }
    // The low four bits of the type select the buttons, and Yes and No must both be present
    // exactly when those bits equal kMbYesNo.
    EXPECT_EQ(yesNo, (c.type & 0x0F) == platform::kMbYesNo);
    EXPECT_TRUE(mainDisabled) << "modal";
    // The owner is disabled while the box is up and enabled again once it has answered.
    EXPECT_TRUE(IsWindowEnabled(window));
  }
}

}  // namespace
