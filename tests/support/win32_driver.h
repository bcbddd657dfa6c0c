// Drives another process's windows as a user would: starts the program, finds its windows and dialogues, clicks, types file names.
#pragma once

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace win32drive {

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::milliseconds;

// Time limits. Wine starts a windowed program slowly (seconds when its
// services are cold); every other step of a user's road takes well under one.
inline constexpr Duration kStartWait{30000};
inline constexpr Duration kStepWait{15000};
inline constexpr DWORD kPollMs = 20;
// How long a window must keep its place before it is clicked.
inline constexpr DWORD kSettleMs = 200;
// How long a call into the program's windows may block before it counts as hung.
inline constexpr UINT kCallTimeoutMs = 5000;

// The controls of the common dialogues, as Windows numbers them.
inline constexpr int kFileNameCombo = 0x47C;  // cmb13: the file name of an Explorer-style requester
inline constexpr int kFileNameEdit = 0x480;   // edt1: the file name where the requester has a plain edit
inline constexpr int kMessageText = 0xFFFF;   // the static text of a message box
inline constexpr wchar_t kDialogueClass[] = L"#32770";

// The text in UTF-8, for failure messages.
inline std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

inline std::wstring ClassName(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

// The window's text as its own process gives it (WM_GETTEXT, which the
// system carries across processes); empty when it does not answer in time.
inline std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kCallTimeoutMs, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kCallTimeoutMs, &copied)) {
    return {};
  }
  text.resize(wcsnlen(text.c_str(), copied));  // some controls count a closing NUL
  return text;
}

// True once `done` holds, false when the time is up first.
template <typename Done>
bool PollUntil(Done done, Duration limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    Sleep(kPollMs);
  }
}

// The first edit inside `window` (itself included), searched depth first.
inline HWND EditWithin(HWND window) {
  if (ClassName(window) == L"Edit") return window;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (HWND edit = EditWithin(child)) return edit;
  }
  return nullptr;
}

// The edit a user types a file name into; nullptr for dialogues other than
// the file requesters. Wine's cmb13 is a ComboBoxEx32 holding a combo box
// holding the edit; Windows' is a combo box holding it.
inline HWND FileNameBox(HWND dialogue) {
  HWND box = GetDlgItem(dialogue, kFileNameCombo);
  if (box == nullptr) box = GetDlgItem(dialogue, kFileNameEdit);
  return box != nullptr ? EditWithin(box) : nullptr;
}

inline bool IsFileDialogue(HWND dialogue) { return FileNameBox(dialogue) != nullptr; }

// The text of a message box; empty for other dialogues.
inline std::wstring MessageText(HWND dialogue) {
  if (IsFileDialogue(dialogue)) return {};
  HWND text = GetDlgItem(dialogue, kMessageText);
  return text != nullptr ? TextOf(text) : std::wstring{};
}

// Clicks the control with the mouse, as a user: its window is brought to
// the front, the pointer moved to the control's centre, the left button
// pressed and released. False when the control cannot be seen at that point
// (hidden, covered, off the screen) or the input was refused.
inline bool Click(HWND control) {
  if (!IsWindow(control) || !IsWindowVisible(control)) return false;
  HWND top = GetAncestor(control, GA_ROOT);
  SetForegroundWindow(top);
  PollUntil([&] { return GetForegroundWindow() == top; }, Duration(2000));
  // The window manager frames and places a new window after it is shown, and
  // Wine learns the new place a moment later: aim once the place holds still.
  RECT place{};
  RECT before{};
  GetWindowRect(control, &before);
  int still = 0;
  PollUntil(
      [&] {
        GetWindowRect(control, &place);
        still = EqualRect(&place, &before) ? still + 1 : 0;
        before = place;
        return still * kPollMs >= kSettleMs;
      },
      kStepWait);
  POINT centre{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  if (WindowFromPoint(centre) != control) return false;  // something covers it
  // Absolute mouse positions are given in 0..65535 across the primary screen.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(centre.x, 65535, width - 1);
    input.mi.dy = MulDiv(centre.y, 65535, height - 1);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

// One run of a program with its own window, started in `folder` and ended
// from outside (TerminateProcess) when the driver lets go of it still running,
// so that a failed step leaves nothing behind.
class DrivenProgram {
 public:
  DrivenProgram(const std::wstring& program, const std::wstring& folder) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                       &startup, &process)) {
      m_process = process.hProcess;
      m_id = process.dwProcessId;
      CloseHandle(process.hThread);
    }
  }
  ~DrivenProgram() {
    if (m_process == nullptr) return;
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
      TerminateProcess(m_process, kTerminatedCode);
      WaitForSingleObject(m_process, INFINITE);
    }
    CloseHandle(m_process);
  }
  DrivenProgram(const DrivenProgram&) = delete;
  DrivenProgram& operator=(const DrivenProgram&) = delete;

  bool Started() const { return m_process != nullptr; }
  HANDLE Process() const { return m_process; }
  // True when the window belongs to this run of the program.
  bool Owns(HWND window) const {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == m_id;
  }
  bool Running() const { return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

  // The process's visible top-level windows, front to back.
  std::vector<HWND> Windows() const {
    struct Search {
      DWORD id;
      std::vector<HWND> found;
    } search{m_id, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == s->id && IsWindowVisible(window)) s->found.push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // Its visible top-level window of that class (and title, unless null).
  HWND Find(const wchar_t* className, const wchar_t* title = nullptr) const {
    for (HWND window : Windows()) {
      if (ClassName(window) != className) continue;
      if (title == nullptr || TextOf(window) == title) return window;
    }
    return nullptr;
  }

  // Waits for such a window; nullptr when the time is up or the program ends first.
  HWND WaitFor(const wchar_t* className, const wchar_t* title, Duration limit) const {
    HWND found = nullptr;
    PollUntil([&] { return (found = Find(className, title)) != nullptr || !Running(); }, limit);
    return found;
  }

  // Waits for its next dialogue (file requester or message box); the caller
  // tells which kind came.
  HWND WaitForDialogue(Duration limit) const { return WaitFor(kDialogueClass, nullptr, limit); }

  // Waits for the window to go (destroyed or hidden); false when it stays.
  bool WaitGone(HWND window, Duration limit) const {
    return PollUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, limit);
  }

  // Waits for the process to end; its exit code, or nothing when it still runs.
  std::optional<DWORD> WaitForExit(Duration limit) const {
    if (m_process == nullptr || WaitForSingleObject(m_process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    return code;
  }

  // What the user sees of the program now, for a failure message: each
  // visible window's class and title, a message box's text, or how it ended.
  std::string Describe() const {
    if (m_process == nullptr) return "the program did not start";
    if (!Running()) {
      DWORD code = 0;
      GetExitCodeProcess(m_process, &code);
      return "the program has ended with code " + std::to_string(code);
    }
    std::wstring seen = L"the program shows:";
    for (HWND window : Windows()) {
      seen += L" [" + ClassName(window) + L" '" + TextOf(window) + L"'";
      const std::wstring message = ClassName(window) == kDialogueClass ? MessageText(window) : L"";
      if (!message.empty()) seen += L" saying '" + message + L"'";
      seen += L"]";
    }
    return Utf8(seen);
  }

 private:
  static constexpr UINT kTerminatedCode = 0xDEAD;
  HANDLE m_process = nullptr;
  DWORD m_id = 0;
};

// Types `path` into a file requester's name box and clicks its OK button
// (Open or Save); true once the requester has gone. A requester that stays
// (it shows a complaint of its own) is left as it is for the caller to report.
inline bool ChooseFile(const DrivenProgram& program, HWND dialogue, const std::wstring& path) {
  HWND box = FileNameBox(dialogue);
  if (box == nullptr) return false;
  // The requester fills its controls as it starts; type once it holds still.
  if (!PollUntil(
          [&] {
            SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG,
                                kCallTimeoutMs, nullptr);
            Sleep(50);
            return TextOf(box) == path;
          },
          kStepWait)) {
    return false;
  }
  return Click(GetDlgItem(dialogue, IDOK)) && program.WaitGone(dialogue, kStepWait);
}

// Clicks a message box's button (IDOK unless told); true once the box has gone.
inline bool Answer(const DrivenProgram& program, HWND box, int button = IDOK) {
  return Click(GetDlgItem(box, button)) && program.WaitGone(box, kStepWait);
}

}  // namespace win32drive
