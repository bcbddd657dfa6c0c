// letterloom.exe as a user meets it: where the build put it, its windows' class and titles, and the settings file a first start with English leaves.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "resources/version.h"

namespace road {

// The main window's title, which shows this build's version, widened at compile time (it is
// ASCII) so that it can be handed to the Windows calls as it is.
constexpr auto MainTitleChars() {
  constexpr std::string_view kPrefix = "LETTERLOOM by ORVANTO v";
  constexpr std::string_view kVersion = resources::kVersionText;
  std::array<wchar_t, kPrefix.size() + kVersion.size() + 1> title{};
  std::size_t at = 0;
  for (const char c : kPrefix) title[at++] = static_cast<wchar_t>(c);
  for (const char c : kVersion) title[at++] = static_cast<wchar_t>(c);
  return title;
}
inline constexpr auto kMainTitleChars = MainTitleChars();

inline constexpr wchar_t kProgramClass[] = L"LetterloomWindow";
inline constexpr wchar_t kLanguageTitle[] = L"Letterloom Language";
inline constexpr const wchar_t* kMainTitle = kMainTitleChars.data();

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
