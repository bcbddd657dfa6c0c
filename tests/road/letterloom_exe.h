// letterloom.exe as a user meets it: where the build put it, its windows' class and titles, and the settings file a first start with English leaves.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

namespace road {

inline constexpr wchar_t kProgramClass[] = L"LetterloomWindow";
inline constexpr wchar_t kLanguageTitle[] = L"Letterloom Language";
inline constexpr wchar_t kMainTitle[] = L"LETTERLOOM by ORVANTO v2.0 beta6";

// The settings file after a first start with English chosen: the default
// content rewritten, its two folder lines read as keys with empty values.
// A start in a folder holding it goes straight to the main window.
inline constexpr char kEnglishChosen[] =
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 0\r\n[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n";

// The program at `path` (the build's letterloom.exe unless told), with
// Windows' separators.
inline std::wstring ProgramPath(const std::string& path = LETTERLOOM_EXE_PATH) {
  std::wstring wide = std::filesystem::path(path).wstring();
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

}  // namespace road
