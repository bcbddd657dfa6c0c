// Pixel storage, the opaque image the encoder starts from, and the numbered image store.
#include "codec/image_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "sysio/pages.h"

namespace codec {

namespace {

constexpr std::uint8_t kOpaque = 255;
constexpr std::size_t kAlphaOffset = 3;

// A block of `bytes` (at least 1): from the heap, or mapped pages that read
// as 0 for a large one. nullptr when memory fails.
std::uint8_t* AllocateBlock(std::size_t bytes) {
  void* p = StorageStartsZeroed(bytes) ? sysio::MapZeroedPages(bytes)
                                       : std::malloc(bytes == 0 ? 1 : bytes);
  return static_cast<std::uint8_t*>(p);
}

void FreeBlock(std::uint8_t* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (StorageStartsZeroed(bytes)) {
    sysio::UnmapPages(p, bytes);
  } else {
    std::free(p);
  }
}

}  // namespace

PixelBytes::PixelBytes(const PixelBytes& other) {
  if (other.m_size == 0) return;
  reserve(other.m_size);
  std::memcpy(m_data, other.m_data, other.m_size);
  m_size = other.m_size;
}

PixelBytes& PixelBytes::operator=(const PixelBytes& other) {
  if (this != &other) {
    PixelBytes copy(other);
    Swap(copy);
  }
  return *this;
}

PixelBytes& PixelBytes::operator=(PixelBytes&& other) noexcept {
  PixelBytes taken(std::move(other));
  Swap(taken);
  return *this;
}

PixelBytes::~PixelBytes() { FreeBlock(m_data, m_capacity); }

void PixelBytes::Swap(PixelBytes& other) noexcept {
  std::swap(m_data, other.m_data);
  std::swap(m_size, other.m_size);
  std::swap(m_capacity, other.m_capacity);
}

void PixelBytes::reserve(std::size_t bytes) {
  if (bytes <= m_capacity) return;
  std::uint8_t* block = AllocateBlock(bytes);
  if (block == nullptr) throw std::bad_alloc();
  if (m_size != 0) std::memcpy(block, m_data, m_size);
  FreeBlock(m_data, m_capacity);
  m_data = block;
  m_capacity = bytes;
}

void PixelBytes::resize(std::size_t bytes) {
  if (bytes > m_capacity) reserve(bytes);
  m_size = bytes;
}

void PixelBytes::DiscardFront(std::size_t bytes) {
  if (m_data != nullptr && StorageStartsZeroed(m_capacity)) {
    sysio::DiscardPages(m_data, bytes < m_capacity ? bytes : m_capacity);
  }
}

// Each byte is set here because resize leaves the bytes past the old size unset.
void PixelBytes::assign(std::size_t bytes, std::uint8_t value) {
  resize(bytes);
  if (bytes != 0) std::memset(m_data, value, bytes);
}

// Blocks of equal size compare by content only. Capacity and storage kind are ignored, and two
// empty blocks are equal even when one has no data.
bool operator==(const PixelBytes& a, const PixelBytes& b) {
  return a.m_size == b.m_size && (a.m_size == 0 || std::memcmp(a.m_data, b.m_data, a.m_size) == 0);
}

// Sides of at most 32767 keep the product in range: 32767 x 32767 x 4 is 4,294,705,156 bytes, just
// under 2^32.
std::size_t ImageBytes(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// The bytes are copied as they are held. For depth under 32, every fourth byte from index 3 is set
// to 255, so two pixels get indices 3 and 7.
std::vector<std::uint8_t> ToRgba(const Image& image) {
  std::vector<std::uint8_t> rgba(image.pixels.begin(), image.pixels.end());
  if (image.depth < 32) {
    for (std::size_t i = kAlphaOffset; i < rgba.size(); i += 4) rgba[i] = kOpaque;
  }
  return rgba;
}

// The sides are checked before any field is set, so TooLarge and OutOfMemory return no image.
Result<Image> MakeOpaqueImage(int width, int height) {
  const std::size_t bytes = ImageBytes(width, height);
  if (bytes == 0) return Result<Image>::Failure(Error::TooLarge);
  Image image;
  image.width = width;
  image.height = height;
  image.depth = 32;
  image.filledRows = height;
  try {
    image.pixels.resize(bytes);  // unset: filled in one pass below
  } catch (const std::bad_alloc&) {
    return Result<Image>::Failure(Error::OutOfMemory);
  }
  std::uint8_t* p = image.pixels.data();
  // The loop writes every pixel, so mapped storage of 64 MiB or more has all its pages touched.
  for (std::size_t i = 0; i < bytes; i += 4, p += 4) {
    p[0] = p[1] = p[2] = 0;
    p[kAlphaOffset] = kOpaque;
  }
  return Result<Image>::Of(std::move(image));
}

// The image is moved in, and any image held under the same number is destroyed by the assignment.
void ImageStore::PutImage(int number, Image image) { m_images[number] = std::move(image); }

void ImageStore::FreeImage(int number) { m_images.erase(number); }

// The image is moved out and its entry erased, so a later Find of that number gives null.
Image ImageStore::Take(int number) {
  auto it = m_images.find(number);
  if (it == m_images.end()) return {};
  Image image = std::move(it->second);
  m_images.erase(it);
  return image;
}

// The pointer refers to the map's node, which stays in place while other numbers are put or freed.
const Image* ImageStore::Find(int number) const {
  auto it = m_images.find(number);
  return it == m_images.end() ? nullptr : &it->second;
}

}  // namespace codec
