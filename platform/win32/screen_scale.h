// The program's pixels on the screen's: sizes are drawn for 96 dots an inch and grow with the system's resolution.
#pragma once

#include "platform/platform.h"

#include <windows.h>

namespace platform::win32 {

// The resolution the program's sizes are drawn for.
inline constexpr int kDesignDpi = 96;

// Turns the program's coordinates into the screen's device pixels and back,
// at one resolution for the whole run (the program is aware of the
// system's resolution, not of each monitor's).
struct ScreenScale {
  int dpi = kDesignDpi;

  int ToDevice(int value) const { return MulDiv(value, dpi, kDesignDpi); }
  int FromDevice(int value) const { return MulDiv(value, kDesignDpi, dpi); }
  ScreenRect FromDevice(ScreenRect rect) const {
    return {FromDevice(rect.x), FromDevice(rect.y), FromDevice(rect.width), FromDevice(rect.height)};
  }
  FrameExtents FromDevice(FrameExtents frame) const {
    return {FromDevice(frame.left), FromDevice(frame.top), FromDevice(frame.right), FromDevice(frame.bottom)};
  }
  // The window's client size and place in device pixels.
  WindowSpec ToDevice(WindowSpec spec) const {
    spec.clientWidth = ToDevice(spec.clientWidth);
    spec.clientHeight = ToDevice(spec.clientHeight);
    spec.x = ToDevice(spec.x);
    spec.y = ToDevice(spec.y);
    return spec;
  }
  // The gadget's place and size in device pixels.
  GadgetSpec ToDevice(GadgetSpec spec) const {
    spec.x = ToDevice(spec.x);
    spec.y = ToDevice(spec.y);
    spec.width = ToDevice(spec.width);
    spec.height = ToDevice(spec.height);
    return spec;
  }
};

// The system's resolution, as a program that declares itself aware of it sees it.
inline ScreenScale SystemScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : kDesignDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return {dpi > 0 ? dpi : kDesignDpi};
}

}  // namespace platform::win32
