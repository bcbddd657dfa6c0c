// Converts between raw text bytes and the editor's UTF-8 text, keeping encoding and line ends.
#include "text/shown_text.h"

#include <algorithm>

#include "text/utf8.h"
#include "text/windows1252.h"

namespace text {
namespace {

constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;

std::size_t LineEndLength(std::string_view s, std::size_t pos) {
  if (s[pos] == '\n') return 1;
  if (s[pos] != '\r') return 0;
  return (pos + 1 < s.size() && s[pos + 1] == '\n') ? 2 : 1;
}

LineEndStyle FirstLineEnd(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') return LineEndStyle::Lf;
    if (s[i] == '\r') return LineEndLength(s, i) == 2 ? LineEndStyle::CrLf : LineEndStyle::Cr;
  }
  return LineEndStyle::Lf;
}

std::string_view LineEndBytes(LineEndStyle style) {
  switch (style) {
    case LineEndStyle::CrLf: return "\r\n";
    case LineEndStyle::Cr: return "\r";
    case LineEndStyle::Lf: break;
  }
  return "\n";
}

// True when every character of a UTF-8 editor text but its line ends has a
// Windows-1252 byte (kZeroByteSign the zero byte when `zeroSign`).
bool Windows1252CanHold(std::string_view editorText, bool zeroSign) {
  for (std::size_t i = 0; i < editorText.size();) {
    const auto [c, n] = DecodeUtf8(editorText, i);
    if (n == 0) return false;
    i += n;
    if (c == kLineSeparator || c == kParagraphSeparator || (zeroSign && c == kZeroByteSign)) continue;
    if (!ToWindows1252(c)) return false;
  }
  return true;
}

// Appends c in the encoding; a Windows-1252 text holds only characters that
// Windows1252CanHold accepted.
void AppendEncoded(std::string& out, char32_t c, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) {
    AppendUtf8(out, c);
  } else {
    out += ToWindows1252(c).value_or('?');
  }
}

}  // namespace

ShownText ShowBytes(std::string bytes) {
  ShownText text;
  text.encoding = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
  text.lineEnd = FirstLineEnd(bytes);
  std::string& shown = text.shown;
  shown.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t end = LineEndLength(bytes, i)) {
      shown += '\n';
      i += end;
    } else if (bytes[i] == '\0') {
      AppendUtf8(shown, kZeroByteSign);
      ++text.zeroBytes;
      ++i;
    } else if (text.encoding == TextEncoding::Utf8) {
      // A run of bytes shown as they are, up to the next CR or zero byte, in one append ("\n"
      // is shown as it is too): a text of megabytes is not copied a byte at a time.
      std::size_t run = i + 1;
      while (run < bytes.size() && bytes[run] != '\r' && bytes[run] != '\0') ++run;
      shown.append(bytes, i, run - i);
      i = run;
    } else {
      AppendUtf8(shown, FromWindows1252(bytes[i++]));
    }
  }
  text.original = std::move(bytes);
  return text;
}

EditorBytes BytesFromEditor(const ShownText& text, std::string_view editorText) {
  if (editorText == text.shown) return {text.original, text.encoding};
  const bool zeroSign = text.zeroBytes > 0;
  const TextEncoding encoding = text.encoding == TextEncoding::Windows1252 &&
                                        Windows1252CanHold(editorText, zeroSign)
                                    ? TextEncoding::Windows1252
                                    : TextEncoding::Utf8;
  const std::string_view lineEnd = LineEndBytes(text.lineEnd);
  std::string out;
  out.reserve(editorText.size());
  for (std::size_t i = 0; i < editorText.size();) {
    if (const std::size_t end = LineEndLength(editorText, i)) {
      out += lineEnd;
      i += end;
      continue;
    }
    const Utf8Char decoded = DecodeUtf8(editorText, i);  // an invalid byte becomes U+FFFD
    i += decoded.length == 0 ? 1 : decoded.length;
    const char32_t c = decoded.length == 0 ? kReplacementCharacter : decoded.code;
    if (c == kLineSeparator || c == kParagraphSeparator) {
      out += lineEnd;
    } else if (zeroSign && c == kZeroByteSign) {
      out += '\0';
    } else {
      AppendEncoded(out, c, encoding);
    }
  }
  return {std::move(out), encoding};
}

std::string ClipboardTextFor(TextEncoding encoding, std::string_view bytes) {
  std::string out;
  if (encoding == TextEncoding::Utf8) {
    out.reserve(bytes.size());
    for (std::size_t from = 0; from < bytes.size();) {  // whole runs between zero bytes
      const std::size_t zero = std::min(bytes.find('\0', from), bytes.size());
      out.append(bytes.substr(from, zero - from));
      from = zero + 1;
    }
    return out;
  }
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char b : bytes) {
    if (b != '\0') AppendUtf8(out, FromWindows1252(b));
  }
  return out;
}

}  // namespace text
