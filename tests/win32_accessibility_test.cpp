// What a screen reader, a keyboard user and the screen meet in the Win32 backend under Wine: MSAA names, Escape, Tab, the progress window.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/message_catalogue.h"
#include "platform/window_placement.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win32_backend.h"
#include "ui/main_window.h"
#include "ui/palette.h"
#include "ui/session.h"
#include "ui/status_line.h"

namespace {

using platform::EventKind;
using platform::GadgetKind;
using win32test::PumpFor;
using win32test::TopWindowTitled;

constexpr int kWindow = 11;
constexpr int kMain = 0;
constexpr unsigned kDialogStyle = platform::kTitleBar | platform::kSystemMenu | platform::kEscapeCloses;
constexpr unsigned kMainStyle = platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox;

// What MSAA gives a screen reader for the control itself.
struct Spoken {
  std::wstring name, description;
  long role = 0;
};

Spoken SpokenFor(HWND control) {
  Spoken spoken;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object)))) {
    spoken.name = L"(no object)";
    return spoken;
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  for (auto [text, get] : {std::pair{&spoken.name, &IAccessible::get_accName},
                           std::pair{&spoken.description, &IAccessible::get_accDescription}}) {
    BSTR answer = nullptr;
    if (SUCCEEDED((object->*get)(self, &answer)) && answer != nullptr) *text = std::wstring(answer, SysStringLen(answer));
    SysFreeString(answer);
  }
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) spoken.role = role.lVal;
  object->Release();
  return spoken;
}

// Keys as a user presses them, through the system's input.
void PressKeys(std::initializer_list<std::pair<WORD, bool>> keys) {
  std::vector<INPUT> inputs;
  for (const auto& [key, down] : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

class Win32AccessibilityTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int window : {kWindow, kMain, 15}) ui.CloseWindow(window);
  }
  HWND Open(int number, const char* title, unsigned style) {
    EXPECT_TRUE(ui.OpenWindow({number, title, 640, 400, style}));
    HWND window = TopWindowTitled(title);
    SetForegroundWindow(window);
    PumpFor(std::chrono::milliseconds(300));
    return window;
  }
  platform::Platform& ui = win32test::Backend();
};

// MSAA reads each gadget by the name it was given, or by its caption; a
// tooltip or a balloon is its description; the rest (the role) is the system's.
TEST_F(Win32AccessibilityTest, GadgetsCarryTheirNamesForScreenReaders) {
  HWND window = Open(kWindow, "Names", kDialogStyle);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ui.CreateImage(29, {33, 25, std::vector<std::uint8_t>(33 * 25 * 4, 200)}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 1, .kind = GadgetKind::Image, .x = 0, .y = 0,
                               .width = 33, .height = 25, .text = {}, .image = 29,
                               .accessibleName = "Letterloom, by ORVANTO"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 25, .kind = GadgetKind::ImageButton, .x = 40, .y = 0,
                               .width = 33, .height = 25, .text = {}, .image = 29,
                               .accessibleName = "Fran\xC3\xA7" "ais"}));
  ui.SetGadgetToolTip(25, "Fran\xC3\xA7" "ais");
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 22, .kind = GadgetKind::Button, .x = 80, .y = 0,
                               .width = 25, .height = 25, .text = "@", .flat = true, .accessibleName = "Update"}));
  ui.AddBalloonTip(kWindow, 22, "Update", 180);
  ui.SetGadgetColours(22, platform::Colour::SystemDefault(), ui::kAccentGold);  // drawn by the backend
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 28, .kind = GadgetKind::Button, .x = 120, .y = 0,
                               .width = 115, .height = 25, .text = "Exit"}));
  ui.AddBalloonTip(kWindow, 28, "Click here to leave Letterloom 2", 180);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 7, .kind = GadgetKind::StatusField, .x = 0, .y = 40,
                               .width = 300, .height = 25, .text = "Convert !", .accessibleName = "Status line"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 0, .y = 80,
                               .width = 300, .height = 200, .text = "text", .accessibleName = "Result"}));
  struct Expected {
    int gadget;
    std::wstring name, description;
  };
  const Expected expected[] = {
      {1, L"Letterloom, by ORVANTO", L""},
      {25, L"Fran\u00E7ais", L"Fran\u00E7ais"},
      {22, L"Update", L""},
      {28, L"Exit", L"Click here to leave Letterloom 2"},
      {7, L"Status line", L""},
      {12, L"Result", L""},
  };
  for (const Expected& want : expected) {
    SCOPED_TRACE(want.gadget);
    const Spoken spoken = SpokenFor(GetDlgItem(window, want.gadget));
    EXPECT_EQ(spoken.name, want.name);
    EXPECT_EQ(spoken.description, want.description);
  }
  // Underneath, the system's own object: the role is the one the system gives the control.
  HWND update = GetDlgItem(window, 22);
  IAccessible* system = nullptr;
  ASSERT_TRUE(SUCCEEDED(CreateStdAccessibleObject(update, OBJID_CLIENT, __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&system))));
  VARIANT self, role;
  VariantInit(&self);
  VariantInit(&role);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  ASSERT_TRUE(SUCCEEDED(system->get_accRole(self, &role)));
  system->Release();
  EXPECT_EQ(SpokenFor(update).role, role.lVal);
}

// Escape is a close request where the window asks for it, whichever gadget
// has the focus, the editor too; in the main window it does nothing.
TEST_F(Win32AccessibilityTest, EscapeIsACloseRequestOnlyInWindowsThatAskForIt) {
  HWND dialog = Open(kWindow, "Dialog", kDialogStyle);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 5, .y = 5,
                               .width = 300, .height = 200, .text = "text"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 14, .kind = GadgetKind::Button, .x = 5, .y = 250,
                               .width = 300, .height = 45, .text = "Copy", .flat = true}));
  for (int gadget : {12, 14}) {
    SetFocus(GetDlgItem(dialog, gadget));
    PressKeys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
    const platform::Event event = ui.WaitEvent();
    EXPECT_EQ(event.kind, EventKind::CloseRequest) << gadget;
    EXPECT_EQ(event.window, kWindow) << gadget;
  }
  ui.CloseWindow(kWindow);

  HWND main = Open(kMain, "Main", kMainStyle);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ui.CreateGadget({.window = kMain, .number = 4, .kind = GadgetKind::Button, .x = 20, .y = 195,
                               .width = 300, .height = 45, .text = "TXT -> PNG", .flat = true}));
  SetFocus(GetDlgItem(main, 4));
  PressKeys({{VK_ESCAPE, true}, {VK_ESCAPE, false}, {VK_SPACE, true}, {VK_SPACE, false}});
  const platform::Event next = ui.WaitEvent();
  EXPECT_EQ(next.kind, EventKind::Gadget) << "Escape must not close the main window";
  EXPECT_EQ(next.gadget, 4);
}

// Tab and Shift+Tab leave the editor for Copy and Save, and show where the
// focus went; Ctrl+Tab types a tab into the text.
TEST_F(Win32AccessibilityTest, TabLeavesTheEditorAndCtrlTabTypesATab) {
  HWND window = Open(kWindow, "Keys", kDialogStyle);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 5, .y = 5,
                               .width = 300, .height = 200, .text = "ab"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 14, .kind = GadgetKind::Button, .x = 5, .y = 210,
                               .width = 300, .height = 45, .text = "Copy", .flat = true}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 13, .kind = GadgetKind::Button, .x = 5, .y = 260,
                               .width = 300, .height = 45, .text = "Save", .flat = true}));
  HWND editor = GetDlgItem(window, 12);
  // Escape after the keys ends the wait once they have been taken.
  const auto pressThenWait = [&](std::initializer_list<std::pair<WORD, bool>> keys) {
    SetFocus(editor);
    PressKeys(keys);
    PressKeys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
    EXPECT_EQ(ui.WaitEvent().kind, EventKind::CloseRequest);
    return GetFocus();
  };
  EXPECT_EQ(pressThenWait({{VK_TAB, true}, {VK_TAB, false}}), GetDlgItem(window, 14));
  EXPECT_EQ(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0) << "the focus is shown";
  EXPECT_EQ(pressThenWait({{VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_SHIFT, false}}),
            GetDlgItem(window, 13));
  EXPECT_EQ(pressThenWait({{VK_CONTROL, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_CONTROL, false}}), editor);
  EXPECT_EQ(ui.GetGadgetText(12), "\tab");
}

struct Sample {
  double ms;
  COLORREF ground, field;
};

// The program's main and progress windows: the screen (the desktop's
// pixels, not the window's) is read at the progress window's place from
// before it opens until a long work and a long cancellable wait have ended.
// It shows the window painted from its first moment, and all along.
TEST_F(Win32AccessibilityTest, ProgressWindowIsPaintedOnTheScreenFromItsFirstMoment) {
  using Clock = std::chrono::steady_clock;
  constexpr int kWorkMs = 1500;
  ui::Session session(ui);
  fake::TempDir folder;
  session.state = app::MakeAppState(folder.Root().string(), folder.Root().string());
  session.catalogue = app::FillCatalogue(app::kEnglish, session.state.VersionString, session.state.ContactsText);
  ui.LoadFont(app::kMainFontNumber, {"arial", 11, false});
  ui.LoadFont(app::kSmallFontNumber, {"arial", 8, false});
  ASSERT_TRUE(ui::OpenMainWindow(session));
  SetForegroundWindow(TopWindowTitled("LETTERLOOM by ORVANTO v" + session.state.VersionString));
  PumpFor(std::chrono::milliseconds(500));
  const platform::ScreenRect place = platform::PlaceWindow(
      {.number = ui::kProgressWindow, .title = {}, .clientWidth = 292, .clientHeight = 30, .style = platform::kPopup},
      ui.ScreenArea(), ui.AvailableScreenArea(), {});
  const POINT ground{place.x + 2, place.y + 2};
  const POINT field{place.x + 8, place.y + 8};
  // Both points in one copy of the screen, so that they show the same moment.
  const auto read = [&] {
    const int width = field.x - ground.x + 1, height = field.y - ground.y + 1;
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, screen, ground.x, ground.y, SRCCOPY);
    const std::pair<COLORREF, COLORREF> both{GetPixel(copy, 0, 0), GetPixel(copy, width - 1, height - 1)};
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    return both;
  };
  const auto [beforeGround, beforeField] = read();

  std::atomic<bool> stop{false};
  std::vector<Sample> samples;
  const Clock::time_point start = Clock::now();
  const auto now = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  std::thread sampler([&] {
    while (!stop.load()) {
      const auto [groundPixel, fieldPixel] = read();
      samples.push_back({now(), groundPixel, fieldPixel});
      Sleep(1);
    }
  });
  double workFrom = 0, workTo = 0, waitFrom = 0, waitTo = 0;
  ui::OpenProgressWindow(session);
  ui.RunKeepingPainted([&] {
    workFrom = now();
    Sleep(kWorkMs);
    workTo = now();
  });
  std::atomic<bool> cancel{false};
  ui.RunCancellable([&] {
    waitFrom = now();
    Sleep(kWorkMs);
    waitTo = now();
  }, cancel);
  stop.store(true);
  sampler.join();
  ui::CloseProgressWindow(session);

  const auto colour = [](const platform::Colour& c) { return RGB(c.rgb.red, c.rgb.green, c.rgb.blue); };
  const COLORREF amber = colour(ui::kProgressAmber), gold = colour(ui::kAccentGold);
  bool shown = false;
  int duringWork = 0, duringWait = 0;
  for (const Sample& sample : samples) {
    const bool painted = sample.ground == amber && sample.field == gold;
    const bool asBefore = sample.ground == beforeGround && sample.field == beforeField;
    char seen[64];
    std::snprintf(seen, sizeof seen, "%d ms: ground %06lx, field %06lx (0xBBGGRR)", static_cast<int>(sample.ms),
                  static_cast<unsigned long>(sample.ground), static_cast<unsigned long>(sample.field));
    SCOPED_TRACE(seen);
    ASSERT_TRUE(painted || (!shown && asBefore)) << "neither what was there nor the painted window";
    shown = shown || painted;
    const bool inWork = sample.ms > workFrom && sample.ms < workTo;
    const bool inWait = sample.ms > waitFrom && sample.ms < waitTo;
    ASSERT_TRUE(!(inWork || inWait) || painted) << "the window is not on the screen while the program waits";
    duringWork += inWork;
    duringWait += inWait;
  }
  EXPECT_GE(duringWork, 10);
  EXPECT_GE(duringWait, 10);
}

}  // namespace
