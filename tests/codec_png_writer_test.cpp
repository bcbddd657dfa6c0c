// The encoded PNG: its chunks, header, filter bytes and samples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/encode_stream.h"
#include "codec/png_writer.h"
#include "support/codec_fixtures.h"

namespace codec {
namespace {

using codec_fixtures::Bytes;

// Opaque black as R, G, B, A bytes; each pixel's 4 bytes in an inflated row are compared against
// it.
constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0xFF};

// Gives the chunk type names in the order the fixture's chunk parser finds them in the file.
std::vector<std::string> ChunkTypes(const Bytes& png) {
  std::vector<std::string> types;
  for (const auto& chunk : codec_fixtures::Chunks(png)) types.push_back(chunk.type);
  return types;
}

// The image is the file's only IHDR/IDAT/IEND, 8-bit RGBA, with filter byte
// 0 on every scanline; returns the inflated rows.
Bytes CheckStructure(const Bytes& png, int width, int height) {
  const auto chunks = codec_fixtures::Chunks(png);
  EXPECT_EQ(chunks.front().type, "IHDR");
  const Bytes ihdr = chunks.front().data;
  // The 13 IHDR bytes: width and height as big-endian 32-bit numbers with their two high bytes
  // zero, so only sides below 65536 can match, then bit depth 8, colour type 6 (RGBA) and zero
  // compression, filter and interlace. Width 300 gives 0, 0, 0x01, 0x2C.
  const Bytes expected{0, 0, std::uint8_t(width >> 8), std::uint8_t(width), 0, 0,
                       std::uint8_t(height >> 8), std::uint8_t(height), 8, 6, 0, 0, 0};
  EXPECT_EQ(ihdr, expected);
  for (const std::string& type : ChunkTypes(png)) {
    EXPECT_TRUE(type == "IHDR" || type == "IDAT" || type == "IEND") << type;
  }
  EXPECT_EQ(ChunkTypes(png).back(), "IEND");
  // One filter byte, then 4 bytes a pixel: width 160 gives a stride of 641.
  const std::size_t stride = std::size_t(width) * 4 + 1;
  const Bytes raw = codec_fixtures::InflateIdat(png, stride * std::size_t(height));
  EXPECT_EQ(raw.size(), stride * std::size_t(height));
  // The size check keeps a short inflate from being read past its end; its failure has already
  // been reported above.
  for (int y = 0; y < height && raw.size() == stride * std::size_t(height); ++y) {
    EXPECT_EQ(raw[std::size_t(y) * stride], 0) << "filter byte of row " << y;
  }
  return raw;
}

// The PNG bytes of an image, which must encode.
Bytes Encoded(const Image& image) {
  // The value is copied into Bytes even when the result is not ok, so a failed encode shows up as
  // failed expectations rather than a crash.
  const Result<std::string> png = EncodePng(image);
  EXPECT_TRUE(png.ok());
  return Bytes(png.value.begin(), png.value.end());
}

TEST(EncodePng, WorkedExampleByteForByte) {
  PixelList pixels;
  ASSERT_EQ(ReadStreamBytes("Hi!", pixels).error, Error::None);
  const Result<Image> drawn = DrawStreamImage(pixels, 3);
  ASSERT_TRUE(drawn.ok());
  ASSERT_EQ((ImageSize{drawn.value.width, drawn.value.height}), (ImageSize{160, 50}));

  const Bytes raw = CheckStructure(Encoded(drawn.value), 160, 50);
  ASSERT_FALSE(raw.empty());
  const std::size_t stride = 160 * 4 + 1;
  // Skips row 0 and row 1's filter byte, then takes 32 bytes, which are pixels 0 to 7 of row 1;
  // pixels 0 and 7 of the expected bytes are black.
  const Bytes row1Start(raw.begin() + stride + 1, raw.begin() + stride + 1 + 32);
  const Bytes expected{0x00, 0x00, 0x00, 0xFF, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
                       0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x33, 0x5B, 0x3C,
                       0x23, 0x5D, 0x48, 0x69, 0x21, 0x00, 0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(row1Start, expected);
  // Every other pixel is opaque black.
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 160; ++x) {
      // Pixels 1 to 6 of row 1 are not black and were checked byte for byte above.
      if (y == 1 && x >= 1 && x <= 6) continue;
      const std::uint8_t* p = raw.data() + std::size_t(y) * stride + 1 + std::size_t(x) * 4;
      ASSERT_TRUE(std::equal(p, p + 4, kBlack)) << x << "," << y;
    }
  }
}

TEST(EncodePng, UntouchedImageIsOpaqueBlack) {
  const Result<Image> made = MakeOpaqueImage(300, 7);
  ASSERT_TRUE(made.ok());
  const Bytes raw = CheckStructure(Encoded(made.value), 300, 7);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (i % (300 * 4 + 1) == 0) continue;
    // After the filter byte, (offset - 1) % 4 picks the channel: byte 1205 is offset 4 in row 1,
    // so channel 3, alpha 0xFF.
    ASSERT_EQ(raw[i], kBlack[(i % (300 * 4 + 1) - 1) % 4]) << i;
  }
}

TEST(EncodePng, ImageWhosePixelsDoNotMatchItsSizeIsRefused) {
  Image image;
  // The pixel buffer stays empty while the sides claim 16 x 16, so the pixel count does not match
  // the size.
  image.width = image.height = 16;
  EXPECT_EQ(EncodePng(image).error, Error::Damaged);
}

}  // namespace
}  // namespace codec
