// Comparisons that fold the case of ASCII letters only.
#include "text/ascii.h"

#include <algorithm>

namespace text {
namespace {

// Only A to Z fold to lower case; bytes above 0x7F must match exactly.
bool SameIgnoringAsciiCase(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The size check comes first, because three-iterator std::equal reads a.size() bytes of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameIgnoringAsciiCase);
}

bool StartsWithIgnoringAsciiCase(std::string_view whole, std::string_view prefix) {
  // The length check keeps substr from returning a shorter view that could never be equal.
  return whole.size() >= prefix.size() && EqualsIgnoringAsciiCase(whole.substr(0, prefix.size()), prefix);
}

bool ContainsIgnoringAsciiCase(std::string_view whole, std::string_view part) {
  // An empty part is found at the start of a non-empty whole, but in an empty whole std::search
  // returns end, so the result is false.
  return std::search(whole.begin(), whole.end(), part.begin(), part.end(), SameIgnoringAsciiCase) != whole.end();
}

}  // namespace text
