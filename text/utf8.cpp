// The UTF-8 validity rule: the lead byte bounds the second byte, which rules out overlong forms, surrogates and values above U+10FFFF.
#include "text/utf8.h"

namespace text {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;

// What a lead byte at or above 0x80 allows: the sequence's length, the value bits of the
// lead, and the range of the second byte (narrower than 0x80 to 0xBF for E0, ED, F0 and F4).
struct LeadRule {
  std::size_t length = 0;  // 0: the byte begins no sequence
  unsigned char bits = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
};

constexpr LeadRule RuleOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, static_cast<unsigned char>(lead & 0x1F)};
  if (lead == 0xE0) return {3, 0x00, 0xA0, 0xBF};  // below: overlong
  if (lead == 0xED) return {3, 0x0D, 0x80, 0x9F};  // above: surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, static_cast<unsigned char>(lead & 0x0F)};
  if (lead == 0xF0) return {4, 0x00, 0x90, 0xBF};  // below: overlong
  if (lead == 0xF4) return {4, 0x04, 0x80, 0x8F};  // above: past U+10FFFF
  if (lead >= 0xF1 && lead <= 0xF3) return {4, static_cast<unsigned char>(lead & 0x07)};
  return {};
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Char DecodeUtf8Sequence(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  if (byte(0) < 0x80) return {byte(0), 1};
  const LeadRule rule = RuleOf(byte(0));
  if (rule.length == 0 || bytes.size() - at < rule.length) return {};
  if (byte(1) < rule.secondLow || byte(1) > rule.secondHigh) return {};
  char32_t code = rule.bits;
  for (std::size_t i = 1; i < rule.length; ++i) {
    if (!IsContinuation(byte(i))) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  return {code, rule.length};
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = DecodeUtf8(bytes, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > kMaxCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace text
