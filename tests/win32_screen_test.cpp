// The Win32 backend's screen, placement, resolution, drops, long work and language, under Wine on an X display.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include "tests/support/win32_backend.h"

namespace {

using platform::Event;
using platform::EventKind;
using platform::GadgetKind;
using platform::WindowSpec;
using win32test::AnswerDialog;
using win32test::PlaceInParent;
using win32test::PumpFor;
using win32test::TextOf;
using win32test::TopWindowTitled;

// The style of every main window in these tests; the frame that WindowFrame reports for it is
// checked against a real window.
constexpr unsigned kMainStyle = platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox;
// Each fixture test opens window 0, and TearDown closes it so that the next test can open it
// again.
constexpr int kWindow = 0;

// The desktop minus the taskbars, in screen pixels, as the system reports it.
RECT WorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// Reads from the window's device context, so the result is what the screen shows at that client
// point.
COLORREF ShownPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF pixel = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return pixel;
}

class Win32ScreenTest : public ::testing::Test {
 protected:
  // ui refers to the backend that win32test::Backend() keeps, so a language set in one test would
  // carry over into the next unless English is restored here.
  void TearDown() override {
    ui.SetPlatformLanguage("en");
    ui.CloseWindow(kWindow);
  }
  platform::Platform& ui = win32test::Backend();
};

TEST_F(Win32ScreenTest, ScreenWorkAreaAndFramesAreTheSystemsAndWindowsStayInTheWorkArea) {
  const RECT work = WorkArea();
  // At the default resolution, program pixels are screen pixels, so the screen area is the primary
  // screen's size at the origin.
  EXPECT_EQ(ui.ScreenArea(), (platform::ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  EXPECT_EQ(ui.AvailableScreenArea(),
            (platform::ScreenRect{work.left, work.top, work.right - work.left, work.bottom - work.top}));
  EXPECT_EQ(ui.WindowFrame(platform::kPopup), platform::FrameExtents{});

  // A window asked for beyond the bottom-right corner is moved back into the
  // work area; the frame it got is the one WindowFrame announced.
  const WindowSpec spec{kWindow, "Placed", 300, 200, kMainStyle, false, work.right - 50, work.bottom - 40};
  ASSERT_TRUE(ui.OpenWindow(spec));
  HWND window = TopWindowTitled("Placed");
  ASSERT_NE(window, nullptr);
  // Pumping lets the backend handle its placement messages before the rectangle is read.
  PumpFor(std::chrono::milliseconds(200));
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  RECT client{0, 0, 0, 0};
  // Maps only the first point, the client origin (0,0), to screen coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 1);
  const platform::FrameExtents frame = ui.WindowFrame(kMainStyle);
  // The client origin minus the outer corner gives the left border, and on the next line the title
  // bar plus the top border.
  EXPECT_EQ(client.left - outer.left, frame.left);
  EXPECT_EQ(client.top - outer.top, frame.top);
}

TEST_F(Win32ScreenTest, FirstDroppedFileArrivesAsAFileDropOfItsWindow) {
  ASSERT_TRUE(ui.OpenWindow({kWindow, "Drops", 300, 200, kMainStyle}));
  HWND window = TopWindowTitled("Drops");
  ui.AcceptFileDrops(kWindow);
  // Without WS_EX_ACCEPTFILES the system sends the window no WM_DROPFILES.
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // What the shell hands over for a drop of two files: a DROPFILES block
  // followed by the wide names, each ended by a NUL, and one more NUL.
  const std::wstring names = std::wstring(L"C:\\textes\\caf\u00e9-\u03a9.txt") + L'\0' + L"C:\\b.txt" + L'\0' + L'\0';
  // names.size() counts the two ending NULs and the final NUL as well as the characters.
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  // GHND gives zeroed memory, so the DROPFILES fields not set below stay zero.
  HGLOBAL drop = GlobalAlloc(GHND, bytes);
  ASSERT_NE(drop, nullptr);
  auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(drop);
  ASSERT_TRUE(PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0));

  const Event event = ui.WaitEvent();
  EXPECT_EQ(event.kind, EventKind::FileDrop);
  EXPECT_EQ(event.window, kWindow);
  // Only the first file arrives, and its wide name arrives as UTF-8: é becomes C3 A9 and Ω becomes
  // CE A9.
  EXPECT_EQ(event.path, "C:\\textes\\caf\xc3\xa9-\xce\xa9.txt");
}

TEST_F(Win32ScreenTest, LongWorkKeepsWindowsPaintedAndHoldsClicksBackInOrder) {
  ASSERT_TRUE(ui.OpenWindow({kWindow, "Busy", 300, 120, kMainStyle}));
  HWND window = TopWindowTitled("Busy");
  ASSERT_TRUE(ui.CreateGadget({kWindow, 4, GadgetKind::Button, 10, 10, 120, 30, "Go"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 7, GadgetKind::Text, 10, 60, 200, 30, "start"}));
  SetForegroundWindow(window);
  // Lets the window come up in front before the button's screen rectangle is taken for the clicks.
  PumpFor(std::chrono::milliseconds(300));
  HWND button = GetDlgItem(window, 4);
  HWND status = GetDlgItem(window, 7);
  RECT box;
  GetWindowRect(button, &box);

  COLORREF painted = 0;
  bool workOnOtherThread = false;
  const DWORD uiThread = GetCurrentThreadId();
  // The lambda runs off the UI thread, and workOnOtherThread records whether it did.
  ui.RunKeepingPainted([&] {
    workOnOtherThread = GetCurrentThreadId() != uiThread;
    // The status ends at "49" only if the 50 posted changes run in the order they were posted.
    for (int i = 0; i < 50; ++i) ui.RunOnUiThread([this, i] { ui.SetGadgetText(7, std::to_string(i)); });
    ui.RunOnUiThread([this] { ui.SetGadgetColours(7, platform::Colour::SystemDefault(), platform::Colour::FromRgb(200, 0, 0)); });
    // The user clicks the button twice while the work runs.
    SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    for (int click = 0; click < 2; ++click) {
      INPUT presses[2] = {};
      presses[0].type = presses[1].type = INPUT_MOUSE;
      presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
      presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
      SendInput(2, presses, sizeof(INPUT));
      Sleep(50);
    }
    // Gives the UI thread time to repaint the status before its pixel is read.
    Sleep(600);
    painted = ShownPixel(status, 2, 2);  // what the screen shows, while the work still runs
  });
  EXPECT_TRUE(workOnOtherThread);
  EXPECT_EQ(TextOf(status), L"49");
  // Red shows that the colour was applied and painted while the work ran; on failure the value is
  // printed in hex.
  EXPECT_EQ(painted, RGB(200, 0, 0)) << std::hex << painted;

  // The clicks were held back, not lost: they come now, one event each.
  for (int click = 0; click < 2; ++click) {
    const Event event = ui.WaitEvent();
    EXPECT_EQ(event.kind, EventKind::Gadget);
    EXPECT_EQ(event.gadget, 4);
  }
}

TEST_F(Win32ScreenTest, MessageBoxButtonsSpeakThePlatformLanguage) {
  ASSERT_TRUE(ui.OpenWindow({kWindow, "Words", 300, 120, kMainStyle}));
  struct Case {
    const char* code;
    const wchar_t* yes;
    const wchar_t* no;
  } cases[] = {{"fr", L"&Oui", L"&Non"}, {"de", L"&Ja", L"&Nein"}, {"en", L"&Yes", L"&No"}, {"it", L"&Yes", L"&No"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ui.SetPlatformLanguage(c.code);
    std::wstring yes;
    std::wstring no;
    // ShowMessageBox blocks this thread, so another thread reads the button texts and answers No.
    std::thread answer = AnswerDialog("Question", [&](HWND box) {
      yes = TextOf(GetDlgItem(box, IDYES));
      no = TextOf(GetDlgItem(box, IDNO));
      PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    EXPECT_EQ(ui.ShowMessageBox("Question", "Download?", platform::kMbYesNo | platform::kMbIconQuestion),
              platform::kAnswerNo);
    // Joined before the comparison, because yes and no are written on the answering thread.
    answer.join();
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(no, c.no);
  }
}

// At twice the resolution every size of the program doubles on the screen,
// and the screen reads half as large in the program's pixels.
TEST(Win32Scale, AtTwiceTheResolutionSizesDoubleAndTheScreenHalves) {
  win32test::Backend();  // the common controls and OLE, as in every test here
  // 192 dots an inch is twice 96, so one program pixel spans two screen pixels.
  std::unique_ptr<platform::Platform> ui = platform::CreateWin32Platform(192);
  ASSERT_NE(ui, nullptr);
  // The screen reads half as wide in program pixels.
  EXPECT_EQ(ui->ScreenArea().width, GetSystemMetrics(SM_CXSCREEN) / 2);
  ASSERT_TRUE(ui->OpenWindow({kWindow, "Twice", 200, 100, kMainStyle}));
  HWND window = TopWindowTitled("Twice");
  RECT client;
  GetClientRect(window, &client);
  // The 200 by 100 client area becomes 400 by 200.
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 200);

  // Eight bytes for two pixels, four bytes each.
  platform::Pixmap picture{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  ASSERT_TRUE(ui->CreateImage(5, picture));
  // Width and height 0 take the image's own 2 by 1 size, which doubles to 4 by 2.
  ASSERT_TRUE(ui->CreateGadget({kWindow, 1, GadgetKind::Image, 10, 10, 0, 0, "", 5}));
  ASSERT_TRUE(ui->CreateGadget({kWindow, 2, GadgetKind::Button, 20, 30, 60, 25, "OK"}));
  RECT image;
  GetClientRect(GetDlgItem(window, 1), &image);
  EXPECT_EQ(image.right, 4);
  EXPECT_EQ(image.bottom, 2);
  RECT button = PlaceInParent(GetDlgItem(window, 2));
  // The position (20,30) becomes (40,60), and the width 60 becomes 120.
  EXPECT_EQ(button.left, 40);
  EXPECT_EQ(button.top, 60);
  EXPECT_EQ(button.right - button.left, 120);
  ui->MoveGadget(2, 5, 5, 10, 10);
  button = PlaceInParent(GetDlgItem(window, 2));
  // MoveGadget scales too: its width 10 becomes 20.
  EXPECT_EQ(button.right - button.left, 20);

  ASSERT_TRUE(ui->LoadFont(3, {"Arial", 12}));
  ui->SetGadgetFont(2, 3);
  LOGFONTW font{};
  // A negative lfHeight is the character height: 12 × 192 / 72 = 32.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, 2), WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, -32);  // 12 points at 192 dots an inch
  ui->CloseWindow(kWindow);
}

}  // namespace
