// Raw bytes shown in the result editor and given back: encoding, line ends, exact round trips.
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using text::BytesFromEditor;
using text::EditorBytes;
using text::ShownText;
using text::LineEndStyle;
using text::ShowBytes;
using text::TextEncoding;

// One row of the round-trip table: the raw bytes, the encoding and line-end style ShowBytes must
// detect in them, and the editor text expected, whose line ends are always plain LF.
struct ShowCase {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  LineEndStyle lineEnd;
  std::string shown;
};
// googletest calls this to print a failing case, so a failure names the case rather than dumping
// its bytes.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }


class ShowBytesTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowBytesTest, ShowsAndGivesBackTheSameBytesWhenUnedited) {
  const ShowCase& c = GetParam();
  const ShownText text = ShowBytes(c.bytes);
  EXPECT_EQ(text.encoding, c.encoding);
  EXPECT_EQ(text.lineEnd, c.lineEnd);
  EXPECT_EQ(text.shown, c.shown);
  // Giving the shown text back unchanged must rebuild the input exactly, byte for byte, even for
  // input whose UTF-8 is ill-formed and so is read as Windows-1252.
  const EditorBytes back = BytesFromEditor(text, text.shown);
  EXPECT_EQ(back.bytes, c.bytes);
  EXPECT_EQ(back.encoding, c.encoding);
}

// Empty input counts as UTF-8 with LF style. "MixedKeepsFirst" expects Lf, the kind of its first
// line end, and still shows its CR LF and lone CR as LF; its round trip must give those back as
// they were, which writing the Lf style alone would not do. The four ill-formed inputs (overlong,
// surrogate, past the top, cut short) are all detected as Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowBytesTest,
    ::testing::Values(
        ShowCase{"Empty", "", TextEncoding::Utf8, LineEndStyle::Lf, ""},
        ShowCase{"CrLf", "a\r\nb\r\n", TextEncoding::Utf8, LineEndStyle::CrLf, "a\nb\n"},
        ShowCase{"Lf", "a\nb", TextEncoding::Utf8, LineEndStyle::Lf, "a\nb"},
        ShowCase{"LoneCr", "a\rb", TextEncoding::Utf8, LineEndStyle::Cr, "a\nb"},
        ShowCase{"MixedKeepsFirst", "a\nb\r\nc\rd", TextEncoding::Utf8, LineEndStyle::Lf, "a\nb\nc\nd"},
        ShowCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF4\x8F\xBF\xBF", TextEncoding::Utf8, LineEndStyle::Lf,
                 "caf\xC3\xA9 \xE2\x82\xAC \xF4\x8F\xBF\xBF"},
        ShowCase{"Latin", "caf\xE9\r\n", TextEncoding::Windows1252, LineEndStyle::CrLf, "caf\xC3\xA9\n"},
        ShowCase{"HighControls", "\x80\x81\x8D\x8F\x90\x9D\x9F", TextEncoding::Windows1252, LineEndStyle::Lf,
                 "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC5\xB8"},
        ShowCase{"Overlong", "\xC0\xAF", TextEncoding::Windows1252, LineEndStyle::Lf, "\xC3\x80\xC2\xAF"},
        ShowCase{"Surrogate", "\xED\xA0\x80", TextEncoding::Windows1252, LineEndStyle::Lf,
                 "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        ShowCase{"BeyondUnicode", "\xF4\x90\x80\x80", TextEncoding::Windows1252, LineEndStyle::Lf,
                 "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        ShowCase{"Truncated", "ab\xE2\x82", TextEncoding::Windows1252, LineEndStyle::Lf, "ab\xC3\xA2\xE2\x80\x9A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte but the line-end bytes survives an edit elsewhere in a
// Windows-1252 text, the five undefined ones included.
TEST(TextBytes, EveryWindows1252ByteSurvivesAnEdit) {
  // Bytes 1 to 255 with CR and LF left out: 253 bytes, each once, in rising order.
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  }
  const ShownText text = ShowBytes(all);
  // After 0x7F comes 0x80, a continuation byte with no lead byte, so this text can never be valid
  // UTF-8. The checks below rely on Windows-1252, so a wrong detection stops the test here.
  ASSERT_EQ(text.encoding, TextEncoding::Windows1252);
  // The appended "!" makes the text edited. Each of the 253 characters must then be written back
  // as its own single byte, the code page's five holes included.
  const EditorBytes edited = BytesFromEditor(text, text.shown + "!");
  EXPECT_EQ(edited.bytes, all + "!");
  EXPECT_EQ(edited.encoding, TextEncoding::Windows1252);
}

// The original sets the encoding and the line-end style; edited is the editor's LF text; expected
// is what BytesFromEditor must write.
struct EditCase {
  const char* name;
  std::string original;
  std::string edited;
  std::string expected;
  TextEncoding encoding;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }


class EditedTextTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditedTextTest, KeepsTheOriginalsEncodingAndLineEndsAndLosesNoCharacter) {
  const EditCase& c = GetParam();
  // ShowBytes on the original yields the ShownText whose encoding and style BytesFromEditor
  // applies to the edited text.
  const EditorBytes back = BytesFromEditor(ShowBytes(c.original), c.edited);
  EXPECT_EQ(back.bytes, c.expected);
  EXPECT_EQ(back.encoding, c.encoding);
}

// "CrStyle": the original "a\rb" has Cr style, so the edit "a\nbc" becomes "a\rbc".
// "EditorSeparators": the two three-byte separator characters are written as line ends in the
// original's CR LF style. "C1WithoutMeaningMakesItUtf8": the lone byte 0xE9 is not valid UTF-8, so
// the original is Windows-1252, and the edit holds a C1 control that has no byte in that code
// page.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditedTextTest,
    ::testing::Values(
        EditCase{"CrLfStyle", "a\r\nb", "a\nb\nc", "a\r\nb\r\nc", TextEncoding::Utf8},
        EditCase{"LfStyle", "a\nb", "a\nb\nc", "a\nb\nc", TextEncoding::Utf8},
        EditCase{"CrStyle", "a\rb", "a\nbc", "a\rbc", TextEncoding::Utf8},
        EditCase{"EditorSeparators", "a\r\nb", "x\xE2\x80\xA8y\xE2\x80\xA9z", "x\r\ny\r\nz", TextEncoding::Utf8},
        EditCase{"Utf8StaysUtf8", "caf\xC3\xA9", "caf\xC3\xA9 \xCE\xA9", "caf\xC3\xA9 \xCE\xA9", TextEncoding::Utf8},
        EditCase{"LatinEuroIsOneByte", "caf\xE9", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80",
                 TextEncoding::Windows1252},
        // A typed character the code page cannot hold turns the whole text,
        // earlier characters and line ends in the original's style, into UTF-8.
        EditCase{"TypedJapaneseAndCheckMarkMakeItUtf8", "caf\xE9\r\n",
                 "caf\xC3\xA9\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93",
                 "caf\xC3\xA9\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93", TextEncoding::Utf8},
        EditCase{"EmojiMakesItUtf8", "caf\xE9", "\xCE\xA9 \xF0\x9F\x98\x80!", "\xCE\xA9 \xF0\x9F\x98\x80!",
                 TextEncoding::Utf8},
        EditCase{"C1WithoutMeaningMakesItUtf8", "\xE9", "\xC2\x80", "\xC2\x80", TextEncoding::Utf8},
        EditCase{"EmptiedText", "abc\r\n", "", "", TextEncoding::Utf8}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero byte is shown as U+2592 and, in an edited text, written back as
// a zero byte, in either encoding.
TEST(TextBytes, ZeroBytesAreShownAsASignAndComeBackFromAnEdit) {
  // The (pointer, length) constructor keeps the embedded zero bytes, which a plain literal would
  // cut off at the first one. The first text is valid UTF-8 with CR LF; in the second, 0xE9
  // followed by a zero byte is not UTF-8, so it is Windows-1252. Each text holds two zero bytes.
  for (const std::string& bytes : {std::string("x\0y\r\n\0", 6), std::string("\xE9\0\xFF\0", 4)}) {
    const ShownText shown = ShowBytes(bytes);
    EXPECT_EQ(shown.zeroBytes, 2u);
    // No zero byte may reach the editor: each one is replaced by the sign.
    EXPECT_EQ(std::count(shown.shown.begin(), shown.shown.end(), '\0'), 0);
    EXPECT_EQ(BytesFromEditor(shown, shown.shown).bytes, bytes);
    // The text is edited, so the bytes are rebuilt from characters. The signs still become zero
    // bytes because zeroBytes is not 0; the check at the end of the test shows that without them
    // the sign stays a plain character.
    const EditorBytes edited = BytesFromEditor(shown, shown.shown + "!");
    EXPECT_EQ(edited.bytes, bytes + "!");
    EXPECT_EQ(edited.encoding, shown.encoding);
  }
  // Without zero bytes in the original, the sign is a character like any other.
  EXPECT_EQ(BytesFromEditor(ShowBytes("a"), "a\u2592").bytes, "a\u2592");
}

TEST(TextBytes, ClipboardTextIsUtf8WhateverTheEncoding) {
  // The Windows-1252 bytes are turned into UTF-8, but line ends pass through unchanged: the CR LF
  // given stays CR LF.
  EXPECT_EQ(text::ClipboardTextFor(TextEncoding::Windows1252, "caf\xE9\x80\r\n"), "caf\xC3\xA9\xE2\x82\xAC\r\n");
  EXPECT_EQ(text::ClipboardTextFor(TextEncoding::Utf8, "\xE2\x9C\x93\r\n"), "\xE2\x9C\x93\r\n");
}

}  // namespace
