// The message catalogue: every key in every language, the composed texts and the wording quirks.
#include "app/message_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "resources/version.h"

namespace app {
namespace {

const char* const kLanguages[] = {kFrench, kEnglish, kDeutsch};
constexpr const char* kVersion = resources::kVersionText;
// Starts with its own line break and holds two lines, which the credits test counts as the empty
// fourth line and the last two.
constexpr const char* kContacts = "\r\nMAKER : http://maker.example\r\nHelper : http://helper.example";

// Fills with the build's version text and kContacts; the tests that vary those call FillCatalogue
// directly.
MessageCatalogue Fill(const char* language) { return FillCatalogue(language, kVersion, kContacts); }

// Splits on CRLF only, so a lone "\n" stays inside its line, and always gives one more piece than
// there are separators: "a\r\n" gives "a" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    // Skips the two bytes of the separator before the next search.
    start = end + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Names must be unique, no two names may share a member, there must be 61 of them, and every
// member must be non-empty after each language's fill.
TEST(MessageCatalogue, EveryKeyFilledInEveryLanguage) {
  const auto& keys = CatalogueKeys();
  std::set<std::string> names;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(names.insert(keys[i].first).second) << keys[i].first;
    // Compared pairwise against every earlier key, so two different names pointing at one member
    // fail here.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(keys[i].second, keys[j].second) << keys[i].first;
  }
  EXPECT_EQ(names.size(), 61u);
  for (const char* language : kLanguages) {
    const MessageCatalogue catalogue = Fill(language);
    for (const auto& [name, member] : CatalogueKeys()) {
      // Read through the pointer to member, so a member missing from CatalogueKeys is not checked
      // here; the count of 61 is what pins the list.
      EXPECT_FALSE((catalogue.*member).empty()) << language << " " << name;
    }
  }
}

TEST(MessageCatalogue, LanguagesDifferWhereTheyShould) {
  const MessageCatalogue french = Fill(kFrench);
  const MessageCatalogue english = Fill(kEnglish);
  const MessageCatalogue german = Fill(kDeutsch);
  EXPECT_EQ(french.MsgCanceled, "Annul\xC3\xA9");
  EXPECT_EQ(english.MsgCanceled, "Canceled");
  EXPECT_EQ(german.MsgCanceled, "Abgebrochen");
  EXPECT_EQ(german.MsgNoNetwork, "Au\xC3\x9F" "erstande das Netzwerk zu finden");
  // An unknown name falls back to English.
  EXPECT_EQ(FillCatalogue("Klingon", kVersion, kContacts).MsgConvert, english.MsgConvert);
  EXPECT_EQ(LanguageCode(kFrench), "fr");
  EXPECT_EQ(LanguageCode(kEnglish), "en");
  EXPECT_EQ(LanguageCode(kDeutsch), "de");
  // An unknown name's code falls back to "en", as its texts fall back to English.
  EXPECT_EQ(LanguageCode("Klingon"), "en");
}

struct QuirkCase {
  const char* language;
  std::string MessageCatalogue::*member;
  const char* text;
};

// Texts pinned exactly as they stand, spacing and spelling included, so a change to any of them
// fails here.
TEST(MessageCatalogue, WordingQuirksKept) {
  using M = MessageCatalogue;
  const QuirkCase cases[] = {
      {kFrench, &M::MsgUpdateCaption, "@"},
      {kEnglish, &M::MsgUpdateCaption, "@"},
      {kDeutsch, &M::MsgUpdateCaption, "@"},
      {kDeutsch, &M::MsgUpdateTip, "Update"},
      {kFrench, &M::MsgClipboardButton, "Presse papier -> PNG"},
      {kEnglish, &M::MsgClipboardButton, "CLIPBOARD TXT -> PNG"},
      {kDeutsch, &M::MsgClipboardButton, "ZWISCHENABLAGE TXT -> PNG"},
      {kEnglish, &M::MsgTooManyChars, "To many characters !"},
      {kFrench, &M::MsgClipboardEmpty, "Il ni a aucun texte dans le presse papier !"},
      {kFrench, &M::MsgTextPattern, "Ficher Texte|*.txt;*.TXT;*.pb;*.php;*.html;*.htm;*.js;*.ini"},
      {kFrench, &M::MsgImagePattern, "Ficher image (*.png)|*.png;*.PNG"},
      {kFrench, &M::MsgPngPattern, "Ficher PNG|*.png;*.PNG"},
      {kDeutsch, &M::MsgSaveTextPattern, "Text (*.txt)|*.txt|Andere (*.*)|*.*"},
      {kEnglish, &M::MsgUpdateOnline, " is online, do you want to download it ?"},
      {kFrench, &M::MsgUpdateSaved, "La mise \xC3\xA0 jour \xC3\xA0 \xC3\xA9t\xC3\xA9 sauv\xC3\xA9" "e dans "},
  };
  for (const QuirkCase& c : cases) {
    EXPECT_EQ(Fill(c.language).*c.member, c.text) << c.language << " " << c.text;
  }
}

// Each of these texts meets other text at the checked end, so it must bring its own blank there:
// the prefix and the update-saved text end with one, the suffix and the update-online text start
// with one.
TEST(MessageCatalogue, BlanksAtTheJoins) {
  for (const char* language : kLanguages) {
    const MessageCatalogue m = Fill(language);
    EXPECT_EQ(m.MsgFileSavedPrefix.back(), ' ') << language;
    EXPECT_EQ(m.MsgFileSavedSuffix.front(), ' ') << language;
    EXPECT_EQ(m.MsgUpdateOnline.front(), ' ') << language;
    EXPECT_EQ(m.MsgUpdateSaved.back(), ' ') << language;
  }
}

TEST(MessageCatalogue, WhatsNewEmbedsTheVersion) {
  // rfind with position 0 tests a prefix: the German text must begin with a line break, a blank,
  // the version and its heading.
  EXPECT_EQ(Fill(kDeutsch).MsgWhatsNew.rfind(std::string("\n ") + kVersion + " - Was ist neu ?\n> Neuer Code\n", 0), 0u);
  // "3.1" shows the version comes from the argument, not from the build's version.
  EXPECT_EQ(FillCatalogue(kEnglish, "3.1", kContacts).MsgWhatsNew.rfind("\n 3.1 - What's new ?\n", 0), 0u);
  EXPECT_TRUE(Fill(kFrench).MsgWhatsNew.ends_with("> Le Format PNG est maintenant le seul accept\xC3\xA9"));
}

TEST(MessageCatalogue, CreditsAreThreeLinesThenContacts) {
  const std::pair<const char*, std::pair<const char*, const char*>> openings[] = {
      {kFrench, {"Ce logiciel a \xC3\xA9t\xC3\xA9 cr\xC3\xA9\xC3\xA9 par ", "Remerciements : "}},
      {kEnglish, {"This software has been created by ", "Greetings : "}},
      {kDeutsch, {"Diese Software wurde entwickelt von ", "Gr\xC3\xBC\xC3\x9F" "e : "}},
  };
  for (const auto& [language, opening] : openings) {
    const MessageCatalogue m = Fill(language);
    // kContacts begins with a line break, so this CRLF before it leaves an empty line, the fourth
    // piece SplitLines returns.
    ASSERT_TRUE(m.MsgCredits.ends_with("\r\n" + std::string(kContacts))) << language;
    const std::vector<std::string> lines = SplitLines(m.MsgCredits);
    ASSERT_EQ(lines.size(), 6u) << language;  // three lines, the empty one, two contacts
    EXPECT_EQ(lines[0].rfind(opening.first, 0), 0u) << language;
    EXPECT_TRUE(lines[0].ends_with(" - ORVANTO")) << language;
    EXPECT_EQ(lines[1], m.MsgFooter) << language;
    // The footer must fit on one line, or the line count above would shift.
    EXPECT_EQ(lines[1].find('\n'), std::string::npos) << language;
    EXPECT_EQ(lines[2].rfind(opening.second, 0), 0u) << language;
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 3) << "four names thanked";
    EXPECT_EQ(lines[3], "");
  }
}

TEST(MessageCatalogue, ContactsNameTheMakerAndEndWithoutLineBreak) {
  const std::string contacts = MakeContactsText();
  EXPECT_EQ(contacts.rfind("\r\nORVANTO : http://", 0), 0u);
  const std::vector<std::string> lines = SplitLines(contacts);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(" : http://"), std::string::npos);
  EXPECT_NE(lines[1].find(".example"), std::string::npos);
  EXPECT_NE(lines[2].find(".example"), std::string::npos);
  // Ends without a break, so the last piece is a contact and not an empty one.
  EXPECT_FALSE(contacts.ends_with("\n"));
}

}  // namespace
}  // namespace app
