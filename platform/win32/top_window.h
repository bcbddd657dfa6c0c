// Top-level windows of the Win32 backend: style bits, placement by client size, and one window procedure.
#pragma once

#include "platform/platform.h"

#include <windows.h>

namespace platform::win32 {

// The window class of every program window.
inline constexpr wchar_t kTopWindowClass[] = L"LetterloomWindow";

// What a program window's procedure asks of the backend: it returns true
// when it handled the message and set `result`; otherwise the default
// procedure runs.
class MessageHandler {
 public:
  virtual bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

 protected:
  ~MessageHandler() = default;
};

struct WindowStyles {
  DWORD style = 0;
  DWORD exStyle = 0;
};

// The Win32 styles for the style bits: only the boxes asked for; a popup
// is bare (no caption, no frame), stays on top and is never activated.
WindowStyles StylesFor(unsigned style);

// The frame that Windows puts around the client area of a window of those
// style bits (AdjustWindowRectEx); none for a popup.
FrameExtents FrameFor(unsigned style);

// The primary screen, and its work area (the screen without the task bar).
ScreenRect PrimaryScreen();
ScreenRect WorkArea();

// Creates and shows the window at `outer` (frame included), owned by `owner`
// (may be null); its messages go to `handler` (which must outlive it). A
// popup is created hidden: the caller shows it. nullptr on failure.
HWND CreateTopWindow(const WindowSpec& spec, ScreenRect outer, HWND owner, MessageHandler* handler);

}  // namespace platform::win32
