// Windows-1252, the 8-bit code page of texts that are not UTF-8, to and from Unicode.
#pragma once

#include <optional>

namespace text {

// The character of a Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number, so that
// every byte comes back through ToWindows1252.
char32_t FromWindows1252(char byte);

// The Windows-1252 byte of `c`; nothing when the code page has none (U+0080 to U+009F
// but the five above included: those bytes stand for other characters).
std::optional<char> ToWindows1252(char32_t c);

}  // namespace text
