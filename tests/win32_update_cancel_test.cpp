// The update check in the main window on the Win32 backend under Wine: a server that trickles, the wait cancelled with Escape.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/message_catalogue.h"
#include "jobs/check_for_update.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win32_backend.h"
#include "tests/update/scripted_server.h"
#include "ui/main_window.h"
#include "ui/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using win32test::TextOf;

constexpr int kTricklePauseMs = 900;       // the server sends a byte of the archive every 0.9 s
constexpr long long kCancelWithinMs = 1000;  // the client looks at the cancel every update::kCancelCheckMs
constexpr UINT kAnswerWithinMs = 1000;     // how long a served window takes at most to answer
constexpr auto kStepWait = std::chrono::seconds(20);

template <typename Done>
bool PollUntil(Done done) {
  const auto end = Clock::now() + kStepWait;
  while (Clock::now() < end) {
    if (done()) return true;
    Sleep(20);
  }
  return false;
}

void PressKey(WORD key) {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = key;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

void ClickAt(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
}

// The main window waits on a server that sends its archive a byte every
// 0.9 s: it goes on answering, a click on it is dropped, Escape ends the
// wait at once with "Canceled", and the old archive stays.
TEST(Win32UpdateCheck, ATricklingDownloadIsCancelledWithEscapeAndTheWindowsStayServed) {
  fake::TempDir temp;
  const std::string folder = temp.Path();
  fake::WriteWholeFile(folder + jobs::kUpdateArchiveName, "old");
  testing_update::ScriptedServer server(
      {{"/v.txt", {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n*-2.1-*"}},
       {"/a", {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "P", false, kTricklePauseMs}}});
  platform::Platform& ui = win32test::Backend();
  ui::Session session(ui);
  session.state = app::MakeAppState(folder, folder);
  session.catalogue = app::FillCatalogue(app::kEnglish, session.state.VersionString, session.state.ContactsText);
  session.state.UpdateInfoUrl = server.Url("/v.txt");
  session.state.UpdateArchiveUrl = server.Url("/a");
  ASSERT_TRUE(ui::OpenMainWindow(session));
  HWND main = win32test::TopWindowTitled("LETTERLOOM by ORVANTO v" + session.state.VersionString);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  win32test::PumpFor(std::chrono::milliseconds(300));
  HWND status = GetDlgItem(main, ui::kStatusLine);
  HWND textButton = GetDlgItem(main, ui::kTextFileButton);
  const std::wstring downloading =
      platform::win32::Widen(session.catalogue.MsgDownloading + " " + session.catalogue.MsgEscToCancel);

  bool answered = false;
  bool progressShown = false;
  Clock::time_point escaped;
  std::atomic<bool> jobEnded{false};
  std::thread user([&] {
    // The question: yes.
    HWND question = nullptr;
    if (!PollUntil([&] { return (question = FindWindowW(L"#32770", L"@")) != nullptr && IsWindowVisible(question); })) return;
    Sleep(100);
    PostMessageW(question, WM_COMMAND, IDYES, 0);
    // The archive trickles; the windows are served meanwhile.
    if (!PollUntil([&] { return TextOf(status) == downloading; })) return;
    Sleep(1500);
    DWORD_PTR ignored = 0;
    answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithinMs, &ignored) != 0;
    progressShown = IsWindowVisible(win32test::TopWindowTitled("")) != FALSE;
    SetForegroundWindow(main);
    ClickAt(textButton);
    Sleep(200);
    escaped = Clock::now();
    PressKey(VK_ESCAPE);
    // Should the Escape be lost, the job ends in its failure box: answered,
    // so that the test fails rather than waits for ever.
    PollUntil([&] {
      if (HWND box = FindWindowW(L"#32770", platform::win32::Widen(session.catalogue.MsgError).c_str())) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      return jobEnded.load();
    });
  });
  const ui::JobOutcome outcome = jobs::CheckForUpdate(session);  // the program's own limits
  const Clock::time_point ended = Clock::now();
  jobEnded = true;
  user.join();

  EXPECT_EQ(outcome, ui::JobOutcome::Cancel());
  EXPECT_TRUE(answered) << "the main window answers while the job waits";
  EXPECT_TRUE(progressShown);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - escaped).count();
  RecordProperty("EscapeToEndMs", static_cast<int>(ms));
  EXPECT_GE(ms, 0);
  EXPECT_LE(ms, kCancelWithinMs);
  EXPECT_FALSE(ui.IsWindowOpen(ui::kProgressWindow));
  EXPECT_EQ(fake::ReadWholeFile(folder + jobs::kUpdateArchiveName), "old");
  win32test::PumpFor(std::chrono::milliseconds(1700));  // the blink ends on its text
  EXPECT_EQ(TextOf(status), platform::win32::Widen(session.catalogue.MsgCanceled));
  // The click during the wait was dropped, not held: the next event is the
  // close request made now.
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(ui.WaitEvent().kind, platform::EventKind::CloseRequest);
  ui.CloseWindow(ui::kMainWindow);
}

}  // namespace
