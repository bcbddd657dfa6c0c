// The ASCII rules that protocols and file formats follow whatever the locale: case folding and hexadecimal digits.
#pragma once

#include <string_view>

namespace text {

// `c` in lower case when it is an ASCII capital (A to Z); every other byte as it is, those
// above 0x7F included: they are parts of characters whose case no byte alone tells.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `a` and `b` differ at most in the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// True when `whole` begins with `prefix`, ASCII letters of either case matching.
bool StartsWithIgnoringAsciiCase(std::string_view whole, std::string_view prefix);
// True when `part` occurs in `whole`, ASCII letters of either case matching.
bool ContainsIgnoringAsciiCase(std::string_view whole, std::string_view part);

// The value of a hexadecimal digit (0 to 9, a to f, A to F); -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace text
