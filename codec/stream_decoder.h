// Reads the pixel stream of an image back into the text's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/image_buffer.h"

namespace codec {

// What a picture's pixels gave back.
enum class StreamKind {
  Letterloom,  // the picture opens with a length header and the marker
  Foreign,     // no such opening: the bytes were read by the pixel rules (DecodeText)
};

struct DecodedStream {
  StreamKind kind = StreamKind::Foreign;
  // Letterloom: the text's bytes exactly as they were encoded, zero bytes
  // included, up to the length the header gives or to where the picture's
  // data ends. Foreign: DecodeText of the picture.
  std::string bytes;
  std::uint64_t expectedBytes = 0;  // Letterloom: the length the header gives
  // Letterloom: the picture's data (cut short, damaged, or too small an
  // image) ended before the stream's last byte; `bytes` holds what came before.
  bool cutShort = false;
};

// Reads the text of a picture. A Letterloom picture (32 bits, pixels decoded,
// whose first four stream pixels hold sixteen decimal digits and whose fifth
// is the StreamMarker, all in rows the loader delivered whole) gives the
// R, G, B, A bytes of the stream pixels after the marker exactly, zero bytes
// included, up to the length of the header's last twelve digits: the
// inverse of the encoder. cutShort when that length runs past the rows
// delivered whole (Image::wholeRows) or past the image; `bytes` then holds
// the bytes before, never a byte from a row that did not arrive. Any other
// picture is Foreign and gives DecodeText of it (an icon: nothing).
DecodedStream DecodeStream(const Image& image);

// The same, consuming the picture: `image` is left empty, and the rows the
// decode has read go back to the system as it goes on, so that the picture
// and its text together take little more memory than the larger of the two
// (a picture at the budget and its full text: about 260 MiB, not 512).
DecodedStream DecodeStream(Image&& image);

// Walks `image` in stream order (rows 1.., columns 1..) and returns
// DecodedText: the bytes after the stream marker up to the stream's end,
// zero bytes left out; an image without marker is read to its end. Empty
// for an image whose pixels were not decoded (an icon). An image without
// alpha reads as alpha 0.
std::string DecodeText(const Image& image);

// The signed 64-bit number at the start of text: blanks and tabs skipped,
// one optional sign, "$" hexadecimal, "%" binary, else decimal; wraps on
// overflow; no digits give 0.
std::int64_t ParseNumber(std::string_view text);

}  // namespace codec
