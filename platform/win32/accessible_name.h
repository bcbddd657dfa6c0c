// The names and descriptions that screen readers read for the backend's controls, through MSAA.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// Gives `control` the name a screen reader speaks for it, whatever its
// window text is ("@" on a button named "Update", a picture, the editor):
// the control answers WM_GETOBJECT for its client object with the system's
// own object for it (role, state, value, actions, its children), but for
// the name. Stays until the control is destroyed.
void SetAccessibleName(HWND control, const std::wstring& name);
// The same for the description (a tooltip's or balloon's plain text).
void SetAccessibleDescription(HWND control, const std::wstring& description);
// The name given, or empty.
std::wstring AccessibleNameOf(HWND control);

}  // namespace platform::win32
