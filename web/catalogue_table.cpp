// Writes the message catalogue's texts in the three languages as JSON, for the page: run once
// when the page is built, so that the page speaks from the desktop's one catalogue.
#include <cstdio>
#include <string>

#include "app/message_catalogue.h"
#include "resources/version.h"

namespace {

// `text` as a JSON string: UTF-8 kept as it is, quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// {"MsgCanceled": "...", ...} of one language.
std::string LanguageTable(const char* language) {
  const app::MessageCatalogue catalogue =
      app::FillCatalogue(language, resources::kVersionText, app::MakeContactsText());
  std::string out = "{";
  const char* separator = "";
  for (const auto& [key, member] : app::CatalogueKeys()) {
    out += separator;
    out += Quoted(key) + ":" + Quoted(catalogue.*member);
    separator = ",";
  }
  return out + "}";
}

}  // namespace

int main() {
  struct Language {
    const char* code;
    const char* name;
  };
  const Language languages[] = {{"fr", app::kFrench}, {"en", app::kEnglish}, {"de", app::kDeutsch}};
  std::string out = "{\"version\":" + Quoted(resources::kVersionText) + ",\"languages\":{";
  const char* separator = "";
  for (const Language& language : languages) {
    out += separator;
    out += Quoted(language.code) + ":{\"name\":" + Quoted(language.name) +
           ",\"texts\":" + LanguageTable(language.name) + "}";
    separator = ",";
  }
  out += "}}\n";
  return std::fputs(out.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
