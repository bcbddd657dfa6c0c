// The entry names an archive may hold, and the verdicts' names.
#include "update/archive_check.h"

namespace update {

// Refuses an empty name, a leading separator and any colon before the name is split into parts.
bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Using <= means a trailing separator's empty part is checked too. "./x/" yields ".", "x" and
  // "", and passes; "a/../b" fails at "..".
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

const char* ArchiveVerdictName(ArchiveVerdict verdict) {
  switch (verdict) {
    case ArchiveVerdict::Sound: return "Sound";
    case ArchiveVerdict::NotWhole: return "NotWhole";
    case ArchiveVerdict::Damaged: return "Damaged";
    case ArchiveVerdict::TooLarge: return "TooLarge";
    case ArchiveVerdict::UnsafeName: return "UnsafeName";
    case ArchiveVerdict::ReadFailed: return "ReadFailed";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace update
