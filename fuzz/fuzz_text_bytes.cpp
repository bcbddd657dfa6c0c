// Shows arbitrary bytes as editor text; an unedited text must give back its bytes exactly, and the UTF-8 rule beneath encodes what it accepts back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "text/shown_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string again;  // the input decoded and encoded again, while it stays valid
  bool valid = true;
  for (std::size_t i = 0; i < size && valid;) {
    const text::Utf8Char c = text::DecodeUtf8(bytes, i);
    valid = c.length != 0;
    i += c.length;
    text::AppendUtf8(again, c.code);
  }
  if (valid != text::IsValidUtf8(bytes) || (valid && again != bytes)) std::abort();

  const text::ShownText shown = text::ShowBytes(bytes);
  if (!text::IsValidUtf8(shown.shown)) std::abort();  // the editor takes UTF-8 only
  if (text::BytesFromEditor(shown, shown.shown).bytes != bytes) std::abort();
  if (!text::IsValidUtf8(text::ClipboardTextFor(shown.encoding, shown.original))) std::abort();

  // An edited text: the input itself typed into the editor must come out as
  // UTF-8 whenever it is not Windows-1252, and copy as UTF-8 either way.
  const text::EditorBytes edited = text::BytesFromEditor(shown, std::string_view(bytes).substr(size / 2));
  if (edited.encoding == text::TextEncoding::Utf8 && !text::IsValidUtf8(edited.bytes)) std::abort();
  if (!text::IsValidUtf8(text::ClipboardTextFor(edited.encoding, edited.bytes))) std::abort();
  return 0;
}
