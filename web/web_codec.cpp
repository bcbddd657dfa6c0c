// The page's codec: letterloom-cli's two conversions over bytes in memory, and the desktop
// editor's rule for a text's bytes (text/shown_text.h), exported to the page's worker.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "codec/codec_error.h"
#include "codec/encode_stream.h"
#include "codec/image_buffer.h"
#include "codec/image_loader.h"
#include "codec/png_writer.h"
#include "codec/stream_decoder.h"
#include "text/shown_text.h"

namespace {

// How far a conversion has come, for the page's progress bar: posted by the worker as the
// codec's steps end (the steps themselves report nothing while they run).
EM_JS(void, ReportStep, (int step, int steps), { if (Module.onStep) Module.onStep(step, steps); });

// The outcome of one call, held in the module's memory until the worker has copied it out and
// freed it. `error` is None on success; `bytes` is the PNG (encode), the text (decode, also
// when cut short), the bytes for the editor's text, or the clipboard's text; `shown` is how the
// decoded text is shown in the editor (shown.original is left empty: it is `bytes`).
struct WebResult {
  codec::Error error = codec::Error::None;
  codec::StreamKind kind = codec::StreamKind::Foreign;
  std::string bytes;
  std::uint64_t expectedBytes = 0;
  bool cutShort = false;
  text::ShownText shown;
  text::TextEncoding encoding = text::TextEncoding::Utf8;
};

// A new result holding `error` (None: to be filled); null when memory fails.
WebResult* NewResult(codec::Error error = codec::Error::None) {
  WebResult* result = new (std::nothrow) WebResult;
  if (result != nullptr) result->error = error;
  return result;
}

std::string_view BytesAt(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// As letterloom-cli's encode and the desktop's TXT -> PNG: the stream read, drawn, written as a PNG.
WebResult* Encode(const std::uint8_t* text, std::size_t size) {
  codec::PixelList pixels;
  const codec::TextRead read = codec::ReadStreamBytes(BytesAt(text, size), pixels);
  if (read.error != codec::Error::None) return NewResult(read.error);
  ReportStep(1, 3);
  codec::Result<codec::Image> drawn = codec::DrawStreamImage(pixels, read.textBytes);
  codec::PixelList().swap(pixels);  // the stream's memory goes before the PNG takes its own
  if (!drawn.ok()) return NewResult(drawn.error);
  ReportStep(2, 3);
  codec::Result<std::string> png = codec::EncodePng(drawn.value);
  if (!png.ok()) return NewResult(png.error);
  WebResult* result = NewResult();
  if (result != nullptr) result->bytes = std::move(png.value);
  return result;
}

// As the desktop's PNG -> TXT: the picture loaded (within the picture budget) and its text
// read back; a picture without a Letterloom stream gives the pixel rules' text.
WebResult* Decode(const std::uint8_t* picture, std::size_t size) {
  codec::Result<codec::Image> loaded = codec::LoadImageMemory(picture, size);
  if (!loaded.ok()) return NewResult(loaded.error);
  ReportStep(1, 2);
  codec::DecodedStream decoded = codec::DecodeStream(std::move(loaded.value));
  WebResult* result = NewResult();
  if (result == nullptr) return nullptr;
  result->kind = decoded.kind;
  result->expectedBytes = decoded.expectedBytes;
  result->cutShort = decoded.cutShort;
  result->shown = text::ShowBytes(std::move(decoded.bytes));
  result->bytes = std::move(result->shown.original);
  result->encoding = result->shown.encoding;
  return result;
}

// The text as the desktop's editor showed it, from the parts the page keeps.
text::ShownText ShownFrom(std::string_view original, std::string_view shown, int encoding, int lineEnd,
                          double zeroBytes) {
  text::ShownText text;
  text.original.assign(original);
  text.shown.assign(shown);
  text.encoding = static_cast<text::TextEncoding>(encoding);
  text.lineEnd = static_cast<text::LineEndStyle>(lineEnd);
  text.zeroBytes = static_cast<std::size_t>(zeroBytes);
  return text;
}

// Memory failing anywhere in a conversion is that conversion's failure, not the worker's end.
template <class Step>
WebResult* Guarded(Step step) {
  try {
    WebResult* result = step();
    return result != nullptr ? result : NewResult(codec::Error::OutOfMemory);
  } catch (const std::bad_alloc&) {
    return NewResult(codec::Error::OutOfMemory);
  }
}

}  // namespace

// The exported calls. A null result means not even the result could be had: out of memory.
extern "C" {

EMSCRIPTEN_KEEPALIVE WebResult* letterloom_encode(const std::uint8_t* text, std::size_t size) {
  return Guarded([&] { return Encode(text, size); });
}

EMSCRIPTEN_KEEPALIVE WebResult* letterloom_decode(const std::uint8_t* picture, std::size_t size) {
  return Guarded([&] { return Decode(picture, size); });
}

// The desktop editor's rule for the bytes of an edited text (text::BytesFromEditor) over the
// decoded text's parts (the numbers as letterloom_result_encoding and _line_end give them), and,
// with `forClipboard`, those bytes as clipboard text (text::ClipboardTextFor) in place of them.
// The result's encoding is that of the bytes.
EMSCRIPTEN_KEEPALIVE WebResult* letterloom_editor_bytes(const std::uint8_t* original, std::size_t originalSize,
                                                        const std::uint8_t* shown, std::size_t shownSize,
                                                        int encoding, int lineEnd, double zeroBytes,
                                                        const std::uint8_t* editor, std::size_t editorSize,
                                                        int forClipboard) {
  return Guarded([&] {
    const text::ShownText text = ShownFrom(BytesAt(original, originalSize), BytesAt(shown, shownSize),
                                           encoding, lineEnd, zeroBytes);
    text::EditorBytes back = text::BytesFromEditor(text, BytesAt(editor, editorSize));
    WebResult* result = NewResult();
    if (result == nullptr) return result;
    result->encoding = back.encoding;
    result->bytes = forClipboard != 0 ? text::ClipboardTextFor(back.encoding, back.bytes) : std::move(back.bytes);
    return result;
  });
}

// text::ClipboardTextFor over bytes in `encoding` (0 UTF-8, 1 Windows-1252).
EMSCRIPTEN_KEEPALIVE WebResult* letterloom_clipboard_text(int encoding, const std::uint8_t* bytes, std::size_t size) {
  return Guarded([&] {
    WebResult* result = NewResult();
    if (result == nullptr) return result;
    result->encoding = static_cast<text::TextEncoding>(encoding);
    result->bytes = text::ClipboardTextFor(result->encoding, BytesAt(bytes, size));
    return result;
  });
}

// codec::Error as a number: 0 None, 1 CannotOpen, 2 CannotRead, 3 NotAPicture, 4 Damaged,
// 5 TooLarge, 6 OutOfMemory.
EMSCRIPTEN_KEEPALIVE int letterloom_result_error(const WebResult* result) {
  return static_cast<int>(result->error);
}

// The error in letterloom-cli's English words.
EMSCRIPTEN_KEEPALIVE const char* letterloom_result_cause(const WebResult* result) {
  return codec::ErrorText(result->error);
}

// 0: a Letterloom text; 1: a foreign picture read by the pixel rules.
EMSCRIPTEN_KEEPALIVE int letterloom_result_kind(const WebResult* result) {
  return result->kind == codec::StreamKind::Letterloom ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* letterloom_result_data(const WebResult* result) { return result->bytes.data(); }

EMSCRIPTEN_KEEPALIVE std::size_t letterloom_result_size(const WebResult* result) { return result->bytes.size(); }

// The length a Letterloom picture's header gives (exact: it is below 2^53).
EMSCRIPTEN_KEEPALIVE double letterloom_result_expected(const WebResult* result) {
  return static_cast<double>(result->expectedBytes);
}

EMSCRIPTEN_KEEPALIVE int letterloom_result_cut_short(const WebResult* result) { return result->cutShort ? 1 : 0; }

// A decoded text as the editor shows it: UTF-8 with "\n" line ends, a zero byte as U+2592.
EMSCRIPTEN_KEEPALIVE const char* letterloom_result_shown_data(const WebResult* result) {
  return result->shown.shown.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t letterloom_result_shown_size(const WebResult* result) {
  return result->shown.shown.size();
}

// The encoding of the result's bytes: 0 UTF-8, 1 Windows-1252.
EMSCRIPTEN_KEEPALIVE int letterloom_result_encoding(const WebResult* result) {
  return static_cast<int>(result->encoding);
}

// A decoded text's line ends: 0 LF, 1 CR LF, 2 CR (the first one's; LF when none).
EMSCRIPTEN_KEEPALIVE int letterloom_result_line_end(const WebResult* result) {
  return static_cast<int>(result->shown.lineEnd);
}

// The zero bytes in a decoded text, each shown as U+2592.
EMSCRIPTEN_KEEPALIVE double letterloom_result_zero_bytes(const WebResult* result) {
  return static_cast<double>(result->shown.zeroBytes);
}

EMSCRIPTEN_KEEPALIVE void letterloom_free_result(WebResult* result) { delete result; }

}  // extern "C"
