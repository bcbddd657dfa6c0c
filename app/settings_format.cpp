// Parser, renderer and lookup rules of the settings file.
#include "app/settings_format.h"

#include "text/ascii.h"
#include "text/utf8.h"

namespace app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineBreaks = "\r\n";

// Returns an empty view when the text is all blanks, so a line of spaces and tabs counts as empty
// and is not stored.
std::string_view SkipLeadingBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// One non-empty line, leading blanks already skipped.
SettingsEntry ParseLine(std::string_view line) {
  // A comment loses its ';' and at most one space, and RenderSettings writes "; " back, so ";
  // note" is stored as " note" and rendered again as ";  note".
  if (line.front() == ';') {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return {SettingsEntry::Kind::Comment, std::string(line), {}};
  }
  // The group name runs to the first ']' or, when there is none, to the end of the line; anything
  // after the ']' is dropped, so "[LASTDIR] old" gives "LASTDIR".
  if (line.front() == '[') {
    line.remove_prefix(1);
    return {SettingsEntry::Kind::Group, std::string(line.substr(0, line.find(']'))), {}};
  }
  // A line without '=' becomes a key with an empty value. Only the key's trailing blanks and the
  // value's leading blanks go here: "LNG = 0 " gives key "LNG" and value "0 ", and ReadSetting
  // trims the rest.
  const auto equals = line.find('=');
  const std::string_view key = TrimTrailingBlanks(line.substr(0, equals));
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view{} : SkipLeadingBlanks(line.substr(equals + 1));
  return {SettingsEntry::Kind::Key, std::string(key), std::string(value)};
}

// Code points above this cannot be held in one 8-bit byte and come back from Utf8ToLatin1 as '?'.
constexpr char32_t kLatin1Last = 0xFF;

}  // namespace

// The mark is recognised only at the very first byte. Rendering puts it on a line of its own, and
// parsing reads that line as empty, so it never becomes an entry.
SettingsContent ParseSettings(std::string_view bytes) {
  SettingsContent content;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    content.encoding = SettingsEncoding::Utf8;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  while (!bytes.empty()) {
    const auto end = bytes.find_first_of(kLineBreaks);
    std::string_view text = bytes.substr(0, end);
    // Only this line is cut at the zero byte: end was found beforehand, so parsing goes on with
    // the next line.
    text = text.substr(0, text.find('\0'));  // a zero byte ends a text
    const std::string_view line = SkipLeadingBlanks(text);
    if (!line.empty()) content.entries.push_back(ParseLine(line));
    if (end == std::string_view::npos) break;
    // A run of CR and LF bytes of any length is one break, so blank lines and lone CR or LF breaks
    // all vanish and are rendered again as single CR LF ends.
    bytes.remove_prefix(end);
    const auto next = bytes.find_first_not_of(kLineBreaks);
    bytes.remove_prefix(next == std::string_view::npos ? bytes.size() : next);
  }
  return content;
}

// Every line is rebuilt in one form, "[name]", "; text" or "name = value", each ending in CR LF.
// The original spacing and blank lines are not kept.
std::string RenderSettings(const SettingsContent& content) {
  std::string out;
  if (content.encoding == SettingsEncoding::Utf8) {
    out.append(kByteOrderMark).append(kLineEnd);
  }
  for (const SettingsEntry& entry : content.entries) {
    switch (entry.kind) {
      case SettingsEntry::Kind::Group: out.append("[").append(entry.name).append("]"); break;
      case SettingsEntry::Kind::Comment: out.append("; ").append(entry.name); break;
      case SettingsEntry::Kind::Key: out.append(entry.name).append(" = ").append(entry.value); break;
    }
    out.append(kLineEnd);
  }
  // An 8-bit file whose first key starts with the mark's bytes would be read
  // back as UTF-8; a leading blank, skipped on reading, keeps it 8-bit.
  if (content.encoding == SettingsEncoding::EightBit && out.starts_with(kByteOrderMark)) {
    out.insert(0, 1, ' ');
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) text::AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// A byte that does not decode (length 0) is skipped on its own and gives '?', so the output has
// one byte per decoded character.
std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const text::Utf8Char c = text::DecodeUtf8(utf8, i);
    i += c.length == 0 ? 1 : c.length;
    out.push_back(c.length != 0 && c.code <= kLatin1Last ? static_cast<char>(c.code) : '?');
  }
  return out;
}

bool NamesMatch(std::string_view a, std::string_view b) { return text::EqualsIgnoringAsciiCase(a, b); }

// The caller's 8-bit text is turned into the file's encoding, so names compare with stored names
// byte for byte.
std::string SettingsDocument::ToStored(std::string_view text) const {
  return m_content.encoding == SettingsEncoding::Utf8 ? Latin1ToUtf8(text) : std::string(text);
}

// An empty name selects the keys before the first group. With duplicate groups, the first one
// wins. A missing group is kept as pending: reads then give the fallback, and the first write
// appends it.
bool SettingsDocument::SelectGroup(std::string_view name) {
  m_pendingGroup.reset();
  if (name.empty()) {
    m_currentGroup.reset();
    return true;
  }
  const std::string stored = ToStored(name);
  const auto& entries = m_content.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == SettingsEntry::Kind::Group && NamesMatch(entries[i].name, stored)) {
      m_currentGroup = i;
      return true;
    }
  }
  m_currentGroup.reset();
  m_pendingGroup = stored;
  return false;
}

std::size_t SettingsDocument::GroupBegin() const { return m_currentGroup ? *m_currentGroup + 1 : 0; }

// A group's keys run up to the next group header or to the end. With no current group, that range
// is 0 up to the first header.
std::size_t SettingsDocument::GroupEnd() const {
  const auto& entries = m_content.entries;
  std::size_t i = GroupBegin();
  while (i < entries.size() && entries[i].kind != SettingsEntry::Kind::Group) ++i;
  return i;
}

std::optional<std::size_t> SettingsDocument::FindKey(std::string_view storedKey) const {
  const auto& entries = m_content.entries;
  for (std::size_t i = GroupBegin(), end = GroupEnd(); i < end; ++i) {
    if (entries[i].kind == SettingsEntry::Kind::Key && NamesMatch(entries[i].name, storedKey)) return i;
  }
  return std::nullopt;
}

std::string SettingsDocument::ReadSetting(std::string_view key, std::string_view fallback) const {
  if (m_pendingGroup) return std::string(fallback);
  const auto found = FindKey(ToStored(key));
  if (!found) return std::string(fallback);
  const std::string_view value = TrimTrailingBlanks(SkipLeadingBlanks(m_content.entries[*found].value));
  return m_content.encoding == SettingsEncoding::Utf8 ? Utf8ToLatin1(value) : std::string(value);
}

void SettingsDocument::WriteSetting(std::string_view key, std::string_view value) {
  auto& entries = m_content.entries;
  // A pending group is appended as the last entry, so GroupEnd below is entries.size() and the key
  // follows it.
  if (m_pendingGroup) {
    entries.push_back({SettingsEntry::Kind::Group, *m_pendingGroup, {}});
    m_currentGroup = entries.size() - 1;
    m_pendingGroup.reset();
  }
  const std::string storedKey = ToStored(key);
  const std::string storedValue = ToStored(value);
  if (const auto found = FindKey(storedKey)) {
    // The stored name takes the caller's spelling, so a key "lng" written as "LNG" becomes "LNG".
    entries[*found].name = storedKey;
    entries[*found].value = storedValue;
    return;
  }
  // A new key goes at the end of its group, just before the next header: with [A], k, [B], a key
  // written in A is inserted at index 2.
  const auto at = entries.begin() + static_cast<std::ptrdiff_t>(GroupEnd());
  entries.insert(at, {SettingsEntry::Kind::Key, storedKey, storedValue});
}

}  // namespace app
