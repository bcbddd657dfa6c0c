// The settings file's parse, lookup, write and render rules, fed as bytes.
#include "app/settings_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace app {
namespace {

// Parses and renders back, so each case checks only the canonical bytes the pair produces, never
// the parsed form in between.
std::string Rewritten(const std::string& bytes) { return RenderSettings(ParseSettings(bytes)); }

// The name labels the generated test through PrintTo and the name lambda below, so it must hold
// only letters, digits and underscores, as gtest requires of parameter names.
struct RewriteCase {
  const char* name;
  std::string input;
  std::string output;
};
// gtest prints a parameter with this on failure; printing only the name keeps the raw bytes (zero
// bytes, the mark) out of the report.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class SettingsRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(SettingsRewrite, ComesOutInCanonicalForm) {
  EXPECT_EQ(Rewritten(GetParam().input), GetParam().output);
}

// The zero-byte cases build their strings with an explicit length (25 and 33 bytes) because a
// string made from a plain literal would stop at the first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsRewrite,
    ::testing::Values(
        RewriteCase{"CommentGetsOneBlank", ";note\r\n", "; note\r\n"},
        RewriteCase{"CommentLosesOnlyOneBlank", ";  two\r\n", ";  two\r\n"},
        RewriteCase{"BlankLinesAndTextAfterBracketDropped", "[A]junk\r\n\r\n \t\r\n\r\nk=v\n",
                    "[A]\r\nk = v\r\n"},
        RewriteCase{"BlanksAroundEqualsNormalised", "  \tkey \t=  value  \r", "key = value  \r\n"},
        RewriteCase{"AnyLineBreakAccepted", "a=1\rb=2\nc=3\r\n\n\rd=4", "a = 1\r\nb = 2\r\nc = 3\r\nd = 4\r\n"},
        RewriteCase{"LineWithoutEqualsIsEmptyKey", "c:\\\r\n", "c:\\ = \r\n"},
        RewriteCase{"ValueKeepsLaterEquals", "a=b=c", "a = b=c\r\n"},
        RewriteCase{"GroupNameNotTrimmed", "[ Two words \r\n", "[ Two words ]\r\n"},
        RewriteCase{"EmptyFileStaysEmpty", "", ""},
        RewriteCase{"OnlyBlankLinesBecomeEmpty", "\r\n  \r\n\t", ""},
        RewriteCase{"ByteOrderMarkKeptWithEmptyLine", "\xEF\xBB\xBF[A]\nk=v", "\xEF\xBB\xBF\r\n[A]\r\nk = v\r\n"},
        RewriteCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"},
        RewriteCase{"ShortMarkIsText", "\xEF\xBB", "\xEF\xBB = \r\n"},
        RewriteCase{"ZeroByteEndsAValue", std::string("k = /ok/\0/hidden/\r\nnext=1", 25),
                    "k = /ok/\r\nnext = 1\r\n"},
        RewriteCase{"ZeroByteEndsAGroupOrKeyLine", std::string("[Eng\0lish]\r\nLNG\0 = 1\r\n\0whole line", 33),
                    "[Eng]\r\nLNG = \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys lose their leading blanks in canonical form, so the rendered file could begin with the
// three mark bytes; the reread must still come out EightBit with equal entries.
TEST(SettingsRender, EightBitFileStartingWithTheMarkBytesIsReadBackAsWritten) {
  // The mark's bytes after a blank: an 8-bit key, not a UTF-8 file.
  const SettingsContent content = ParseSettings(" \xEF\xBB\xBFkey=1\r\nname=caf\xE9\r\n");
  // ASSERT stops here if the premise fails, since the round trip below means nothing for a file
  // first read as UTF-8.
  ASSERT_EQ(content.encoding, SettingsEncoding::EightBit);
  const SettingsContent reread = ParseSettings(RenderSettings(content));
  EXPECT_EQ(reread.encoding, SettingsEncoding::EightBit);
  EXPECT_EQ(reread.entries, content.entries);
}

// A document with keys before the first group, repeated groups and keys.
const std::string kLookupFile =
    "top = before groups\r\n"
    "[English]\r\nLNG = 1 \t\r\nlng = 2\r\n"
    "[english]\r\nLNG = 3\r\n"
    "[Fran\xE7" "ais]\r\nLNG = 0\r\n"
    "[Deutsch]\r\n";

// An expected "-" is the default handed to ReadSetting, so it means that no setting was found.
struct LookupCase {
  const char* group;
  const char* key;
  const char* expected;
};

TEST(SettingsLookup, FirstMatchIgnoringAsciiCaseOnly) {
  // "Fran\xE7" "ais" is split so that the following "a", a hex digit, is not read as part of the
  // \xE7 escape.
  const LookupCase cases[] = {
      {"English", "LNG", "1"},            // first of repeated keys and groups, trimmed
      {"ENGLISH", "lng", "1"},            // ASCII letters fold
      {"Fran\xE7" "ais", "LNG", "0"},
      {"FRAN\xC7" "AIS", "LNG", "-"},     // the accented capital does not
      {"Deutsch", "LNG", "-"},            // group without keys
      {"Missing", "LNG", "-"},            // pending group
      {"", "top", "before groups"},       // no group: lines before the first
      {"", "LNG", "-"},
  };
  for (const LookupCase& c : cases) {
    // A fresh document for each case, so a selection left from an earlier case cannot change the
    // result.
    SettingsDocument document(ParseSettings(kLookupFile));
    document.SelectGroup(c.group);
    EXPECT_EQ(document.ReadSetting(c.key, "-"), c.expected) << c.group << " / " << c.key;
  }
}

// Were "English" still selected after the failed call, "LNG" would read "1" instead of the
// default.
TEST(SettingsLookup, FailedSelectionForgetsTheCurrentGroup) {
  SettingsDocument document(ParseSettings(kLookupFile));
  ASSERT_TRUE(document.SelectGroup("English"));
  EXPECT_FALSE(document.SelectGroup("Nowhere"));
  EXPECT_EQ(document.ReadSetting("LNG", "-"), "-");
}

struct WriteCase {
  const char* name;
  std::string input;
  const char* group;
  const char* key;
  const char* value;
  std::string output;
};

// The cases show where a write lands: after the group's last key and before the next header, in
// place under the written key's case, at the end under a new header for a group that was selected
// but absent, or before the first header when no group is named.
TEST(SettingsWrite, PlacesKeysByTheRules) {
  const WriteCase cases[] = {
      {"NewKeyBeforeNextGroup", "[A]\r\nx=1\r\n[B]\r\n", "A", "y", "2", "[A]\r\nx = 1\r\ny = 2\r\n[B]\r\n"},
      {"ReplacedInPlaceWithNewCase", "[A]\r\nlng = 0\r\nz=9\r\n", "A", "LNG", "1", "[A]\r\nLNG = 1\r\nz = 9\r\n"},
      {"PendingGroupAppendedAtEnd", "[A]\r\n", "B", "k", "v", "[A]\r\n[B]\r\nk = v\r\n"},
      {"NoGroupFileStartsWithGroup", "[A]\r\n", "", "k", "v", "k = v\r\n[A]\r\n"},
      {"NoGroupAfterLeadingKeys", "a=1\r\n[A]\r\n", "", "k", "v", "a = 1\r\nk = v\r\n[A]\r\n"},
      {"EmptyValue", "[A]\r\n", "A", "k", "", "[A]\r\nk = \r\n"},
      {"CreatesFirstEntry", "", "LASTDIR", "LASTDIRTXT", "/d/", "[LASTDIR]\r\nLASTDIRTXT = /d/\r\n"},
  };
  for (const WriteCase& c : cases) {
    SettingsDocument document(ParseSettings(c.input));
    // The result is ignored: a failed selection still leaves the group pending, and WriteSetting
    // then creates it, as the "B" and "LASTDIR" cases show.
    document.SelectGroup(c.group);
    document.WriteSetting(c.key, c.value);
    EXPECT_EQ(RenderSettings(document.content()), c.output) << c.name;
  }
}

// With the mark, names given in Latin-1 match their UTF-8 bytes, reads come back as Latin-1, and
// writes go out as UTF-8; B's unconvertible value stays untouched in the file although it reads as
// "?".
TEST(SettingsUtf8Mode, ConvertsNamesAndValuesAsLatin1) {
  SettingsDocument document(ParseSettings("\xEF\xBB\xBF[Fran\xC3\xA7" "ais]\r\nA=caf\xC3\xA9\r\nB=\xE2\x82\xAC\r\n"));
  ASSERT_TRUE(document.SelectGroup("Fran\xE7" "ais"));
  EXPECT_EQ(document.ReadSetting("A", ""), "caf\xE9");
  EXPECT_EQ(document.ReadSetting("B", ""), "?");  // above U+00FF
  document.WriteSetting("C", "\xE9t\xE9");
  EXPECT_EQ(RenderSettings(document.content()),
            "\xEF\xBB\xBF\r\n[Fran\xC3\xA7" "ais]\r\nA = caf\xC3\xA9\r\nB = \xE2\x82\xAC\r\nC = \xC3\xA9t\xC3\xA9\r\n");
}

// Without the mark the file is EightBit, so the name's single byte E7 is compared raw against C3
// A7 and does not match.
TEST(SettingsUtf8Mode, EightBitFileDoesNotMatchUtf8Name) {
  SettingsDocument document(ParseSettings("[Fran\xC3\xA7" "ais]\r\nLNG = 0\r\n"));
  EXPECT_FALSE(document.SelectGroup("Fran\xE7" "ais"));
}

// Each sequence that is invalid, cut off, or above U+00FF becomes one "?", so a four-byte sequence
// yields one "?", not four.
TEST(SettingsUtf8Mode, Utf8ToLatin1) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA7\xC3\xBF", "\xE7\xFF"},
      {"\xC2\x80", "\x80"},
      {"\xC4\x80", "?"},           // U+0100
      {"\xF0\x9F\x98\x80x", "?x"}, // four-byte sequence
      {"\xFFok", "?ok"},           // not UTF-8
      {"end\xC3", "end?"},         // cut off
      {"\xC3" "A", "?A"},          // bad continuation
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToLatin1(in), out) << in;
  // Every Latin-1 byte, 0x80 and 0xFF included, survives the trip to UTF-8 and back.
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8("a\x80\xE7\xFF")), "a\x80\xE7\xFF");
}

}  // namespace
}  // namespace app
