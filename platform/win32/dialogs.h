// File requesters and message boxes of the Win32 backend, over the common dialogues and MessageBoxW.
#pragma once

#include "platform/platform.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32 {

// The filter of the common dialogues for a pattern list "Label|*.a;*.b|…":
// label and patterns as pairs of NUL-ended strings, ended by one more NUL.
// A label without patterns matches every file.
std::wstring FilterFromPattern(const std::string& pattern);

// Shows the open or save requester owned by `owner` (may be null) and
// returns the chosen full path (UTF-8), or the empty text when cancelled.
// Every window in `others` is disabled while it is shown, so the requester
// is modal to all of them.
std::string RunFileRequester(const RequesterSpec& spec, HWND owner, const std::vector<HWND>& others);

// Hides the given shown windows (the program's popups: the progress
// window) for its lifetime, then shows them again without activating them.
// A dialogue must never lie under the progress window. Owned and not
// topmost, the popup lies below an activated dialogue in the system's
// z-order; but Wine maps a frameless popup as a window the X window manager
// does not stack, which stays on top of every managed window, the dialogue
// included. Hidden, it covers nothing on any system. `notShownYet` are
// popups opened but not yet on the screen: they too are shown at the end.
class HiddenPopups {
 public:
  HiddenPopups(const std::vector<HWND>& popups, const std::vector<HWND>& notShownYet);
  ~HiddenPopups();
  HiddenPopups(const HiddenPopups&) = delete;
  HiddenPopups& operator=(const HiddenPopups&) = delete;

 private:
  std::vector<HWND> m_hidden;
};

// The captions of a message box's buttons, with their access keys.
struct ButtonWords {
  std::wstring ok;
  std::wstring yes;
  std::wstring no;
};

// The captions in a language: "fr", "de", or English for any other code.
ButtonWords ButtonWordsFor(const std::string& languageCode);

// Shows a message box whose type is the MB_ value given, its buttons named
// by `words`, owned by `owner` (may be null), modal to the windows in
// `others` too; returns a MessageBoxAnswer (Ok, or No for a Yes/No box,
// when it fails).
int RunMessageBox(const std::string& title, const std::string& text, unsigned type, const ButtonWords& words,
                  HWND owner, const std::vector<HWND>& others);

}  // namespace platform::win32
