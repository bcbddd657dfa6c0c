// Reads a text source into the pixel stream and writes the stream into an image.
#include "codec/encode_stream.h"

#include <algorithm>
#include <array>
#include <span>

#include "sysio/files.h"

namespace codec {

namespace {

constexpr std::size_t kReadChunk = 1 << 16;  // a multiple of 4: pixels never straddle reads
static_assert(kReadChunk % 4 == 0);

TextRead Finish(PixelList& pixels, std::uint64_t textBytes) {
  // The header was laid down for 0 bytes; now the length is known.
  PixelList header;
  BeginStream(header, textBytes);
  std::copy(header.begin(), header.end(), pixels.begin());
  return {Error::None, textBytes, textBytes + kHeaderBytes, {}};
}

// A failed read: the stream holds the header for 0 bytes and nothing else.
TextRead Refuse(PixelList& pixels, Error error, std::uint64_t textBytes = 0,
                sysio::IoStatus cause = {}) {
  BeginStream(pixels, 0);
  const std::uint64_t streamByteCount = textBytes == 0 ? 0 : textBytes + kHeaderBytes;
  return {error, textBytes, streamByteCount, cause};
}

// True when the open file is a regular file longer than any band holds.
bool KnownTooLarge(std::FILE* file) {
  const std::optional<std::uint64_t> size = sysio::RegularFileSize(file);
  return size && *size > kMaxTextBytes;
}

// Writes the R, G, B, A bytes of each stream pixel at its StreamPosition:
// rows from 1 on, W - 1 pixels a row from column 1. Column 0, row 0 and
// whatever follows the stream keep their bytes.
void WriteStream(Image& image, const PixelList& pixels) {
  const std::size_t perRow = static_cast<std::size_t>(image.width) - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::uint8_t* row = image.pixels.data() + rowBytes;
  for (std::size_t j = 0; j < pixels.size(); j += perRow, row += rowBytes) {
    const std::size_t count = std::min(perRow, pixels.size() - j);
    std::uint8_t* out = row + 4;
    for (std::size_t i = 0; i < count; ++i, out += 4) {
      const ColourValue value = pixels[j + i];
      out[0] = static_cast<std::uint8_t>(value);
      out[1] = static_cast<std::uint8_t>(value >> 8);
      out[2] = static_cast<std::uint8_t>(value >> 16);
      out[3] = static_cast<std::uint8_t>(value >> 24);
    }
  }
}

}  // namespace

TextRead ReadStreamFrom(std::FILE* file, PixelList& pixels) {
  BeginStream(pixels, 0);
  if (KnownTooLarge(file)) return Refuse(pixels, Error::TooLarge);
  std::array<std::uint8_t, kReadChunk> chunk;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    // The system's cause is read at once, before another call can change it.
    if (got < chunk.size() && std::ferror(file)) {
      return Refuse(pixels, Error::CannotRead, 0, sysio::IoStatus::LastError());
    }
    total += got;
    if (total > kMaxTextBytes) return Refuse(pixels, Error::TooLarge, total);
    AppendStreamData(pixels, std::span<const std::uint8_t>(chunk.data(), got));
    if (got < chunk.size()) break;
  }
  return Finish(pixels, total);
}

TextRead ReadStreamSource(const std::string& path, PixelList& pixels) {
  sysio::IoStatus opened;
  std::FILE* file = sysio::OpenForReading(path, opened);
  if (file == nullptr) return Refuse(pixels, Error::CannotOpen, 0, opened);
  const TextRead result = ReadStreamFrom(file, pixels);
  std::fclose(file);
  return result;
}

TextRead ReadStreamBytes(std::string_view bytes, PixelList& pixels) {
  if (bytes.size() > kMaxTextBytes) return Refuse(pixels, Error::TooLarge, bytes.size());
  pixels.reserve(StreamPixelCount(bytes.size()));
  BeginStream(pixels, bytes.size());
  AppendStreamData(pixels, std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return {Error::None, bytes.size(), bytes.size() + kHeaderBytes, {}};
}

Result<Image> DrawStreamImage(const PixelList& pixels, std::uint64_t textBytes) {
  const std::optional<ImageSize> size = ChooseImageSize(textBytes);
  if (!size || pixels.size() > StreamPixelCount(textBytes)) return Result<Image>::Failure(Error::TooLarge);
  Result<Image> made = MakeOpaqueImage(size->width, size->height);
  if (!made.ok()) return Result<Image>::Failure(Error::OutOfMemory);
  WriteStream(made.value, pixels);
  return made;
}

}  // namespace codec
