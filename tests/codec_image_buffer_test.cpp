// Images: the opaque image the encoder starts from, the stream written into it byte for byte, the store.
#include <gtest/gtest.h>

#include "codec/encode_stream.h"
#include "codec/image_buffer.h"

namespace codec {
namespace {

constexpr ColourValue kOpaqueBlack = 4'278'190'080u;  // (0, 0, 0, 255)

TEST(Image, OpaqueImageReadsBlackWithAlphaTwoHundredFiftyFive) {
  const Result<Image> made = MakeOpaqueImage(4, 3);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value.depth, 32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(PixelValue(made.value, x, y), kOpaqueBlack);
      EXPECT_EQ(PixelValue(made.value, x, y) & 0x00FFFFFFu, 0u);  // no colour
    }
  }
  EXPECT_EQ(MakeOpaqueImage(0, 5).error, Error::TooLarge);
  EXPECT_EQ(MakeOpaqueImage(kMaxImageSide + 1, 1).error, Error::TooLarge);
}

// The encoder writes every stream pixel's four bytes at its position, alpha
// 0 included, across the end of a row, and touches nothing else.
TEST(Image, StreamPixelsAreWrittenWholeAndNothingElse) {
  PixelList pixels{StreamMarker, 0x00FFFFFFu, 0x7F000001u, 0x11223344u};
  for (ColourValue j = 4; j < 161; ++j) pixels.push_back(j * 0x01020305u);  // runs into row 2
  const std::uint64_t textBytes = (pixels.size() - kHeaderPixels) * 4;
  const Result<Image> drawn = DrawStreamImage(pixels, textBytes);
  ASSERT_TRUE(drawn.ok());
  const Image& image = drawn.value;
  ASSERT_EQ(image.width, 160);
  ASSERT_EQ(image.height, 50);
  EXPECT_EQ(image.depth, 32);
  std::vector<bool> written(std::size_t(160) * 50, false);
  for (std::size_t j = 0; j < pixels.size(); ++j) {
    const PixelPosition at = StreamPosition(j, image.width);
    EXPECT_EQ(PixelValue(image, at.x, at.y), pixels[j]) << "stream pixel " << j;
    written[std::size_t(at.y) * 160 + std::size_t(at.x)] = true;
  }
  EXPECT_TRUE(written[std::size_t(2) * 160 + 1]) << "the stream wraps to row 2 at column 1";
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 160; ++x) {
      if (written[std::size_t(y) * 160 + std::size_t(x)]) continue;
      ASSERT_EQ(PixelValue(image, x, y), kOpaqueBlack) << x << "," << y;
    }
  }
  // A stream longer than its text's is refused, not written past its image.
  EXPECT_EQ(DrawStreamImage(pixels, textBytes - 8).error, Error::TooLarge);
}

TEST(Image, ImageWithoutAlphaReadsAlphaZero) {
  Image rgb;
  rgb.width = 2;
  rgb.height = 2;
  rgb.depth = 24;
  rgb.pixels.assign(ImageBytes(2, 2), 0);
  rgb.pixels[0] = 9;
  EXPECT_EQ(PixelValue(rgb, 0, 0), 9u);
  EXPECT_EQ(ToRgba(rgb)[3], 255);
}

TEST(ImageStore, PutTakeFindAndFreeByNumber) {
  ImageStore store;
  EXPECT_EQ(store.Find(WorkImage), nullptr);
  EXPECT_EQ(store.Take(WorkImage).width, 0);  // none: an empty image
  store.FreeImage(WorkImage);                 // none: harmless

  Result<Image> made = MakeOpaqueImage(160, 50);
  ASSERT_TRUE(made.ok());
  store.PutImage(WorkImage, std::move(made.value));
  ASSERT_NE(store.Find(WorkImage), nullptr);
  EXPECT_EQ(store.Find(WorkImage)->width, 160);
  EXPECT_EQ(store.Find(WorkImage)->height, 50);

  Image icon;
  icon.width = icon.height = 16;
  icon.pixels.assign(ImageBytes(16, 16), 0);
  icon.pixelsDecoded = false;
  store.PutImage(WorkImage, icon);  // replaces the old one
  store.PutImage(8, icon);
  EXPECT_EQ(store.Find(WorkImage)->width, 16);
  EXPECT_FALSE(store.Find(WorkImage)->pixelsDecoded);

  const Image taken = store.Take(WorkImage);
  EXPECT_EQ(taken.width, 16);
  EXPECT_EQ(taken.pixels, icon.pixels);
  EXPECT_EQ(store.Find(WorkImage), nullptr);
  store.FreeImage(8);
  EXPECT_EQ(store.Find(8), nullptr);
}

}  // namespace
}  // namespace codec
