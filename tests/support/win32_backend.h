// The one Win32 backend of a test program and the small window helpers its test files share.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/top_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace win32test {

// How long a test waits for a dialogue box of the backend's to come.
inline constexpr auto kDialogWait = std::chrono::seconds(20);

// Created on first use, on the test thread; it lives until the process
// ends, as in the program.
inline platform::Platform& Backend() {
  static platform::Platform* backend = platform::CreateWin32Platform().release();
  return *backend;
}

inline std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

inline std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The program window with that title.
inline HWND TopWindowTitled(const std::string& title) {
  return FindWindowW(platform::win32::kTopWindowClass, platform::win32::Widen(title).c_str());
}

// The box a file requester takes the typed name in: cmb13's edit in an
// Explorer-style requester, edt1 where it has an edit instead.
inline HWND FileNameBox(HWND dialog) {
  constexpr int kFileNameBox = 0x47C;
  constexpr int kOldFileNameBox = 0x480;
  HWND box = GetDlgItem(dialog, kFileNameBox);
  if (box != nullptr && ClassOf(box) == L"ComboBox") {
    if (HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr)) return edit;
  }
  return box != nullptr ? box : GetDlgItem(dialog, kOldFileNameBox);
}

// The control's place in its parent's client area.
inline RECT PlaceInParent(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Waits on a worker thread for a dialogue box of this thread's titled
// `title`, then hands it to `answer`; join it after the call that shows it.
inline std::thread AnswerDialog(const std::string& title, std::function<void(HWND)> answer) {
  return std::thread([title, answer = std::move(answer)] {
    const auto end = std::chrono::steady_clock::now() + kDialogWait;
    while (std::chrono::steady_clock::now() < end) {
      HWND dialog = FindWindowW(L"#32770", platform::win32::Widen(title).c_str());
      if (dialog != nullptr && IsWindowVisible(dialog)) {
        Sleep(100);  // let it finish its start-up
        answer(dialog);
        return;
      }
      Sleep(20);
    }
    ADD_FAILURE() << "no dialogue titled " << title;
  });
}

// Runs the messages waiting on this thread, without waiting for an event.
inline void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs this thread's messages for a while, as the program's loop would.
inline void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    Sleep(10);
  }
}

}  // namespace win32test
