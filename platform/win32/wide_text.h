// Text at the edge of the Win32 backend: UTF-8 inside the program, UTF-16 for the wide Windows calls.
#pragma once

#include <string>
#include <string_view>

#include "sysio/wide_text.h"

namespace platform::win32 {

// UTF-8 to UTF-16 and back: sysio's conversions, which its file calls use too.
using sysio::windows::Narrow;
using sysio::windows::Widen;

// The text with every lone "\n" and lone "\r" turned into "\r\n", the only
// line end an EDIT control breaks lines at.
std::wstring WithCrLf(std::wstring_view text);

}  // namespace platform::win32
