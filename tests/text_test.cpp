// The small text rules every layer shares: the UTF-8 validity rule, Windows-1252's table, ASCII case folding, hexadecimal digits.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/utf8.h"
#include "text/windows1252.h"

namespace {

using namespace std::string_literals;

// One decoding expectation for the sequence at position 0.
struct DecodeCase {
  const char* name;
  std::string bytes;
  char32_t code;       // the character decoded at the start
  std::size_t length;  // 0: invalid there
};

TEST(Utf8, DecodesWellFormedSequencesAndRefusesEveryIllFormedOne) {
  // The cases walk the edges of each sequence length: the lowest and highest value for 1 to 4
  // bytes, the values on either side of the surrogate gap, overlong forms at their highest values,
  // surrogates, the first value past U+10FFFF, lead bytes that can never start a sequence, and
  // sequences cut short or broken by a byte that is not a continuation.
  const DecodeCase cases[] = {
      {"ASCII", "A", U'A', 1},
      {"zero byte", "\0"s, 0, 1},
      {"two bytes, lowest", "\xC2\x80", 0x80, 2},
      {"two bytes, highest", "\xDF\xBF", 0x7FF, 2},
      {"three bytes, lowest", "\xE0\xA0\x80", 0x800, 3},
      {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3},
      {"three bytes, highest", "\xEF\xBF\xBF", 0xFFFF, 3},
      {"four bytes, lowest", "\xF0\x90\x80\x80", 0x10000, 4},
      {"four bytes, highest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"overlong two bytes (C0)", "\xC0\xAF", 0, 0},
      {"overlong two bytes (C1)", "\xC1\xBF", 0, 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
      {"overlong three bytes, highest", "\xE0\x9F\xBF", 0, 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
      {"overlong four bytes, highest", "\xF0\x8F\xBF\xBF", 0, 0},
      {"first surrogate", "\xED\xA0\x80", 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0},
      {"just past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0},
      {"lead FF", "\xFF", 0, 0},
      {"lone continuation byte", "\x80", 0, 0},
      {"two bytes cut short", "\xC3", 0, 0},
      {"three bytes cut short", "\xE2\x82", 0, 0},
      {"four bytes cut short", "\xF0\x9F\x98", 0, 0},
      {"continuation missing", "\xC3" "A", 0, 0},
      {"last continuation missing", "\xE2\x82" "A", 0, 0},
      {"a new lead for a continuation", "\xF0\x9F\xC3\xA9", 0, 0},
  };
  for (const DecodeCase& c : cases) {
    // Length is checked before code because a refused sequence (length 0) gives no meaningful
    // code.
    const text::Utf8Char decoded = text::DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(decoded.length, c.length) << c.name;
    if (c.length != 0) {
      EXPECT_EQ(decoded.code, c.code) << c.name;
    }
    EXPECT_EQ(text::IsValidUtf8(c.bytes), c.length != 0) << c.name;  // each case is one sequence
  }
  EXPECT_TRUE(text::IsValidUtf8(""));
  EXPECT_TRUE(text::IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(text::IsValidUtf8("caf\xC3\xA9 \xED\xA0\x80"));  // a fault after valid text counts
  // The decoder reads the one sequence at the position it is given.
  EXPECT_EQ(text::DecodeUtf8("\xC3\xA9\xC3\xA9", 0).length, 2u);
  // Position 2 skips "ab", so the three-byte sequence after it is decoded.
  EXPECT_EQ(text::DecodeUtf8("ab\xE2\x82\xAC", 2).code, 0x20ACu);
  // The same sequence, cut to two bytes at the end of the string, is refused with length 0.
  EXPECT_EQ(text::DecodeUtf8("ab\xE2\x82", 2).length, 0u);
}

TEST(Utf8, EncodesEveryScalarValueAsItDecodesAndNothingElse) {
  // Each value sits at the edge of a UTF-8 length class or of the surrogate gap. Decoding what
  // AppendUtf8 wrote must give the same value and consume exactly the bytes written, so no stray
  // byte is appended.
  for (const char32_t c : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u,
                           0x10FFFFu}) {
    std::string out;
    text::AppendUtf8(out, c);
    const text::Utf8Char back = text::DecodeUtf8(out, 0);
    EXPECT_EQ(back.code, c);
    EXPECT_EQ(back.length, out.size()) << std::hex << unsigned(c);
  }
  // A surrogate or a value past U+10FFFF has no UTF-8 form: U+FFFD stands for it.
  for (const char32_t c : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    // Starting from "x" shows that AppendUtf8 appends to out rather than replacing it. Every value
    // that cannot be encoded adds the same three bytes.
    std::string out = "x";
    text::AppendUtf8(out, c);
    EXPECT_EQ(out, "x\xEF\xBF\xBD") << std::hex << unsigned(c);
  }
}

TEST(Windows1252, MapsItsHighBytesAndKeepsTheFiveHolesAsTheirOwnControls) {
  // The first row holds bytes the code page assigns to other characters; the second, the five
  // holes, which map to the C1 control with the same number. Every other byte maps to the code
  // point of the same number, as the last row samples.
  const std::pair<char, char32_t> cases[] = {
      {'\x80', 0x20AC}, {'\x8A', 0x0160}, {'\x9F', 0x0178}, {'\x99', 0x2122},  // the code page's own
      {'\x81', 0x0081}, {'\x8D', 0x008D}, {'\x8F', 0x008F}, {'\x90', 0x0090}, {'\x9D', 0x009D},  // holes
      {'A', U'A'},      {'\0', 0},        {'\xA0', 0x00A0}, {'\xE9', 0x00E9}, {'\xFF', 0x00FF},
  };
  for (const auto& [byte, code] : cases) {
    EXPECT_EQ(text::FromWindows1252(byte), code) << std::hex << int(static_cast<unsigned char>(byte));
  }
  // All 256 bytes must survive the trip to a code point and back, so FromWindows1252 gives a
  // distinct code for every byte and ToWindows1252 undoes it.
  for (int b = 0; b < 256; ++b) {  // every byte comes back
    const char byte = static_cast<char>(b);
    EXPECT_EQ(text::ToWindows1252(text::FromWindows1252(byte)), std::optional<char>(byte)) << b;
  }
  // The C1 controls the code page puts other characters on, and what it lacks, have no byte.
  for (const char32_t c : {0x80u, 0x8Au, 0x9Fu, 0x100u, 0x2028u, 0xFFFDu, 0x1F600u}) {
    EXPECT_EQ(text::ToWindows1252(c), std::nullopt) << std::hex << unsigned(c);
  }
}

TEST(Ascii, FoldsTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(text::AsciiLower('A'), 'a');
  EXPECT_EQ(text::AsciiLower('Z'), 'z');
  // Only 'A' to 'Z' change. The characters just outside the letter ranges ('@', '[', '`', '{') and
  // the high bytes come back as given.
  for (const char c : {'a', 'z', '@', '[', '`', '{', '0', '\0', '\xC0', '\xC9', '\xDE', '\xE9', '\xFF'}) {
    EXPECT_EQ(text::AsciiLower(c), c) << int(static_cast<unsigned char>(c));  // Latin-1 capitals too
  }
  EXPECT_TRUE(text::EqualsIgnoringAsciiCase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(text::EqualsIgnoringAsciiCase("Fran\xC7" "ais", "fran\xE7" "ais"));  // Ç and ç differ
  EXPECT_FALSE(text::EqualsIgnoringAsciiCase("@", "`"));  // 0x40 and 0x60 are no letters
  // A prefix does not count as equal: the lengths must match too.
  EXPECT_FALSE(text::EqualsIgnoringAsciiCase("png", "pn"));
  EXPECT_TRUE(text::EqualsIgnoringAsciiCase("", ""));
  EXPECT_TRUE(text::StartsWithIgnoringAsciiCase("HTTP://host/", "http://"));
  // A text shorter than the prefix never starts with it.
  EXPECT_FALSE(text::StartsWithIgnoringAsciiCase("http:/", "http://"));
  EXPECT_TRUE(text::ContainsIgnoringAsciiCase("gzip, CHUNKED", "chunked"));
  EXPECT_FALSE(text::ContainsIgnoringAsciiCase("chunke", "chunked"));
  // An empty needle is found in any text.
  EXPECT_TRUE(text::ContainsIgnoringAsciiCase("anything", ""));
}

TEST(Ascii, ReadsHexadecimalDigitsOfEitherCase) {
  // The neighbours of each digit range ('/', ':', '@', '`', 'g', 'G'), a space, the zero byte and
  // a high byte all give -1, the value for a non-digit.
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                        {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1},
                                        {' ', -1}, {'\0', -1}, {'\xB9', -1}};
  for (const auto& [c, value] : cases) EXPECT_EQ(text::HexDigitValue(c), value) << int(static_cast<unsigned char>(c));
}

}  // namespace
