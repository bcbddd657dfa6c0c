// UTF-8 decoding and encoding under one validity rule, the one every layer uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// U+FFFD, what a caller that replaces an invalid sequence puts in its place.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded character and the number of bytes its sequence took.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;  // 0: no well-formed sequence starts there
};

// The character whose sequence starts at bytes[at] (at < bytes.size()); length 0 when none
// does. The rule is the Unicode standard's well-formed UTF-8: a continuation byte, a byte
// that begins no sequence (0xC0, 0xC1, 0xF5 to 0xFF), a sequence cut short by the end or by
// a byte that does not continue it, an overlong form, a surrogate (U+D800 to U+DFFF) and a
// value above U+10FFFF are all invalid. What then happens (a replacement, a refusal) is the
// caller's policy; a caller that goes on does so at the next byte.
Utf8Char DecodeUtf8Sequence(std::string_view bytes, std::size_t at);

inline Utf8Char DecodeUtf8(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};  // most text is ASCII: no call for it
  return DecodeUtf8Sequence(bytes, at);
}

// True when `bytes` are well-formed UTF-8 throughout (the rule of DecodeUtf8).
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 sequence of `c`; U+FFFD for a surrogate or a value above U+10FFFF,
// which have none, so that what is appended is always well-formed.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace text
