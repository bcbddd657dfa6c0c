// Images in memory: their pixel storage, a reader of one pixel, and the numbered store of the windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "codec/codec_error.h"
#include "codec/pixel_stream.h"

namespace codec {

inline constexpr int WorkImage = 10;
inline constexpr int kMaxImageSide = 32767;

// Pixel storage that a resize leaves unset, so that a loader which writes
// every byte costs no clearing pass (nor, in an unoptimised build, a loop
// over every byte). Small blocks come from the heap (fast reuse between
// loads) and hold whatever was there; blocks of kLazyZeroBytes or more are
// mapped from the system and read as 0 untouched, so the rows that a short
// or hostile file claims but never delivers cost no memory (the kernel
// backs a page only when it is written).
inline constexpr std::size_t kLazyZeroBytes = std::size_t(64) << 20;
inline bool StorageStartsZeroed(std::size_t bytes) { return bytes >= kLazyZeroBytes; }

// A byte block with the part of std::vector's interface the codec uses.
// Growing it (reserve, resize) throws std::bad_alloc when memory fails and
// then leaves it as it was.
class PixelBytes {
 public:
  using value_type = std::uint8_t;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;

  PixelBytes() = default;
  PixelBytes(const PixelBytes& other);
  PixelBytes(PixelBytes&& other) noexcept { Swap(other); }
  PixelBytes& operator=(const PixelBytes& other);
  PixelBytes& operator=(PixelBytes&& other) noexcept;
  ~PixelBytes();

  std::size_t size() const { return m_size; }
  std::size_t capacity() const { return m_capacity; }
  bool empty() const { return m_size == 0; }
  std::uint8_t* data() { return m_data; }
  const std::uint8_t* data() const { return m_data; }
  iterator begin() { return m_data; }
  iterator end() { return m_data + m_size; }
  const_iterator begin() const { return m_data; }
  const_iterator end() const { return m_data + m_size; }
  std::uint8_t& operator[](std::size_t i) { return m_data[i]; }
  std::uint8_t operator[](std::size_t i) const { return m_data[i]; }

  // Room for `bytes` in all; the content stays.
  void reserve(std::size_t bytes);
  // The size becomes `bytes`; bytes beyond the old size are unset (0 in
  // storage that starts zeroed and was never written).
  void resize(std::size_t bytes);
  // `bytes` bytes, each `value`.
  void assign(std::size_t bytes, std::uint8_t value);
  void clear() { m_size = 0; }
  // Says that the first `bytes` will not be read again: storage that starts
  // zeroed gives their whole pages back to the system at once (they read as
  // 0 afterwards), so that a reader can hand the memory of what it has read
  // over to what it makes; heap storage keeps them as they are.
  void DiscardFront(std::size_t bytes);

  friend bool operator==(const PixelBytes& a, const PixelBytes& b);

 private:
  void Swap(PixelBytes& other) noexcept;

  std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

// One image: W x H pixels of 24 or 32 bits (8 for a palette bitmap, whose
// pixels are already widened: it reads as 24). `pixels` holds W * H * 4
// bytes, rows top-down, each pixel R, G, B, A in that order; images without
// alpha (depth under 32) hold A = 0. Read a pixel with PixelValue, or the
// whole image with ToRgba.
struct Image {
  int width = 0;
  int height = 0;
  int depth = 32;             // 24: no alpha channel (reads as 0); 32: R, G, B, A
  bool pixelsDecoded = true;  // false for icons: their pixels are left 0, so no text is read from them
  // The rows from the top that may hold something: a loader whose data
  // ended early sets it, and every byte below it is 0, so a reader may stop
  // there. At least the height unless a loader lowered it.
  int filledRows = kMaxImageSide;
  // The rows from the top that the loader delivered whole: each holds all
  // the file's data made of it. From this row on, the data ended, broke or
  // failed a check before the row was done (such a row may hold part of
  // its pixels, or 0). Data a loader knows to be damaged before it makes
  // rows of it (our own PNGs' chunks with a wrong CRC) makes no whole row.
  // At least the height when the image data was all there.
  int wholeRows = kMaxImageSide;
  PixelBytes pixels;
};

// Bytes of an image of that size (W * H * 4); 0 when a side is not 1..32767.
std::size_t ImageBytes(int width, int height);

// An image of W x H, depth 32, every pixel (0, 0, 0, 255). TooLarge when a
// side is not 1..32767, OutOfMemory when the memory cannot be had.
Result<Image> MakeOpaqueImage(int width, int height);

// Pixel (x, y), inside the image, as R + G*256 + B*65536 + A*16777216: its
// four bytes as they are held (A is 0 in an image without alpha).
inline ColourValue PixelValue(const Image& image, int x, int y) {
  const std::uint8_t* p =
      image.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) * 4;
  return PackRgba(p[0], p[1], p[2], p[3]);
}

// Fills an RGBA buffer (top-down, 4 bytes a pixel) from an image; an image
// without alpha gives alpha 255.
std::vector<std::uint8_t> ToRgba(const Image& image);

// The images the windows keep by number: the banner, the flags and the
// WorkImage. Nothing but keeping them: the codec makes and reads Image
// values of its own.
class ImageStore {
 public:
  // Puts a ready image under `number`, replacing an old one.
  void PutImage(int number, Image image);
  void FreeImage(int number);
  // Hands image `number` out of the store (an empty image when there is none).
  Image Take(int number);
  // Image `number`, or null; valid until that number is replaced or freed.
  const Image* Find(int number) const;

 private:
  std::map<int, Image> m_images;
};

}  // namespace codec
