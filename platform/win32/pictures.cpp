// Pixmap checks, the BGRA conversion and the DIB sections behind image gadgets.
#include "platform/win32/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::win32 {
namespace {

constexpr int kBytesPerPixel = 4;
constexpr unsigned kOpaque = 255;

// Rounds colour * alpha / 255 to the nearest value: colour 200 at alpha 128 gives (25600 + 127) /
// 255 = 100, and full alpha leaves the colour as it is.
std::uint8_t Premultiplied(std::uint8_t colour, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((colour * alpha + kOpaque / 2) / kOpaque);
}

}  // namespace

std::optional<Picture> PictureFromPixmap(const Pixmap& pixmap) {
  // Sizes are checked before they are multiplied, and the product is taken in size_t rather than
  // int.
  if (pixmap.width <= 0 || pixmap.height <= 0) return std::nullopt;
  if (pixmap.width > kMaxPictureSide || pixmap.height > kMaxPictureSide) return std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height) *
                            kBytesPerPixel;
  // The bytes must be exactly width * height RGBA quadruples, with no row padding.
  if (pixmap.rgba.size() != bytes) return std::nullopt;
  Picture picture{pixmap.width, pixmap.height, std::vector<std::uint8_t>(bytes)};
  for (std::size_t i = 0; i < bytes; i += kBytesPerPixel) {
    const std::uint8_t alpha = pixmap.rgba[i + 3];
    // Red and blue swap places, and each colour is multiplied by the pixel's alpha, which is kept
    // as it is.
    picture.bgra[i] = Premultiplied(pixmap.rgba[i + 2], alpha);
    picture.bgra[i + 1] = Premultiplied(pixmap.rgba[i + 1], alpha);
    picture.bgra[i + 2] = Premultiplied(pixmap.rgba[i], alpha);
    picture.bgra[i + 3] = alpha;
  }
  return picture;
}

// Bilinear on premultiplied colours, which keeps edges against transparent
// pixels free of dark fringes; pixel centres map onto pixel centres.
Picture ScaledPicture(const Picture& picture, int width, int height) {
  // Both sizes must be positive, since the source positions below divide by them.
  Picture scaled{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * kBytesPerPixel)};
  const auto at = [&picture](int x, int y, int channel) {
    // Neighbours past an edge are clamped to it, so edge pixels repeat instead of reading outside
    // the picture.
    x = std::clamp(x, 0, picture.width - 1);
    y = std::clamp(y, 0, picture.height - 1);
    return static_cast<double>(picture.bgra[(static_cast<std::size_t>(y) * picture.width + x) * kBytesPerPixel + channel]);
  };
  for (int y = 0; y < height; ++y) {
    // Centres map to centres: halving 4 pixels to 2 puts target 0 at source 0.5, the mean of
    // pixels 0 and 1. Doubling 2 to 4 puts target 0 at -0.25, whose clamped neighbours are both
    // pixel 0.
    const double sourceY = (y + 0.5) * picture.height / height - 0.5;
    const int top = static_cast<int>(std::floor(sourceY));
    const double down = sourceY - top;
    for (int x = 0; x < width; ++x) {
      const double sourceX = (x + 0.5) * picture.width / width - 0.5;
      const int left = static_cast<int>(std::floor(sourceX));
      const double right = sourceX - left;
      std::uint8_t* out = &scaled.bgra[(static_cast<std::size_t>(y) * width + x) * kBytesPerPixel];
      for (int channel = 0; channel < kBytesPerPixel; ++channel) {
        const double upper = at(left, top, channel) * (1 - right) + at(left + 1, top, channel) * right;
        const double lower = at(left, top + 1, channel) * (1 - right) + at(left + 1, top + 1, channel) * right;
        // A weighted mean of values 0 to 255 stays in range, so the byte cannot overflow. Alpha is
        // blended like the colours, which keeps them premultiplied.
        out[channel] = static_cast<std::uint8_t>(std::lround(upper * (1 - down) + lower * down));
      }
    }
  }
  return scaled;
}

HBITMAP CreateDibSection(const Picture& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // 32-bit rows need no padding, so the picture's bytes fill the bits exactly.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return nullptr;
  std::memcpy(bits, picture.bgra.data(), picture.bgra.size());
  GdiFlush();
  return bitmap;
}

void DrawPicture(HDC dc, HBITMAP bitmap, int width, int height, int x, int y) {
  HDC source = CreateCompatibleDC(dc);
  if (source == nullptr) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  // AC_SRC_ALPHA with constant alpha 255 uses each pixel's own alpha and expects premultiplied
  // colours, as Picture holds them.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, source, 0, 0, width, height, blend);
  // The old bitmap goes back before DeleteDC, so the picture's bitmap is not left selected into
  // the DC.
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace platform::win32
