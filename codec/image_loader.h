// Loads image files and in-memory pictures (PNG, JPEG, BMP, icons) as image values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/codec_error.h"
#include "codec/image_buffer.h"

namespace codec {

// The largest picture the loaders take, in pixels: 64 Mi (8192 x 8192).
// The program's own pictures are at most 1280 x 1024; screens make up to
// 33 megapixels (8K), two 8K screens side by side 66.4, and cameras that
// save PNGs up to about 61 (9504 x 6336): all fit. A loaded picture costs
// 4 bytes a pixel and the text read from it up to 4 more, but the decode
// that consumes the picture (DecodeStream of an Image&&) gives its rows
// back as the text grows, and a PNG's image data is never held whole
// beside its pixels once it is large: a picture at the budget holding a
// full text loads and decodes in about 265 MiB. A progressive JPEG keeps
// its coefficients while its pixels are made, up to 6 bytes a pixel more
// (three colour planes of full size): about 650 MiB for a moment at the
// budget, back to the pixels' 256 MiB before the text is read. A larger
// claim, such as a small file whose header names 32767 x 32767 (4 GiB of
// pixels), is refused as TooLarge before any pixel memory is taken.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(1) << 26;

// Loads the picture in the file at `path`: PNG, JPEG, Windows bitmap or
// icon. CannotOpen when the file cannot be opened for reading (a pipe is
// never waited for, a folder is refused) and CannotRead when reading it
// failed, both with the system's cause in the result; NotAPicture
// when no loader accepts the data; TooLarge when its header names a side
// over kMaxImageSide or more than kMaxPicturePixels pixels; OutOfMemory
// when the memory for its pixels, or the decoder's own (capped) working
// memory, cannot be had; Damaged when a loader accepts it but can make no
// image. Damaged pixel data after a good header still loads: the pixels it
// did not deliver are 0, and the image's wholeRows tells which rows came
// whole. A JPEG's rows end at the first sign that its data ran out or hit a
// marker (for arithmetic coding: with the row of blocks in which the coder
// reached a marker before its scan's last row).
Result<Image> LoadImageFile(const std::string& path);

// The same for `size` bytes at `data`.
Result<Image> LoadImageMemory(const void* data, std::size_t size);

}  // namespace codec
