// Memory at the pixel budget: a full picture and its whole text decode within one picture's worth; a progressive JPEG of full colour planes loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "codec/image_loader.h"
#include "codec/stream_decoder.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/jpeg_fixture.h"
#include "tests/support/process_memory.h"
#include "tests/support/temp_dir.h"

namespace codec {
namespace {

constexpr std::uint32_t kBudgetSide = 8192;
static_assert(std::uint64_t(kBudgetSide) * kBudgetSide == kMaxPicturePixels);
constexpr long kMiB = 1024;  // in KiB
constexpr long kPictureKiB = long(kMaxPicturePixels * 4 / 1024);  // its pixels: 256 MiB
// What the program takes besides the picture and its text: the decoders'
// working memory, the rows in flight, the pieces of the file being read.
constexpr long kWorkingKiB = 24 * kMiB;

// What loading and decoding a picture file the way letterloom-cli and the
// desktop program do gave in a child process.
struct Decoded {
  Error error = Error::None;
  int wholeRows = 0;
  bool letterloom = false;
  bool cutShort = false;
  std::uint64_t textBytes = 0;
  std::uint64_t unlikeBytes = 0;  // text bytes other than the one expected
  int pixelError = -1;            // a JPEG's MeanPixelError
  long peakKiB = -1;              // the child's peak resident memory
  long peakGrowthKiB = -1;        // above what it held when it began
};

long ResidentKiB() { return static_cast<long>(fake::ResidentBytes() / 1024); }
long PeakKiB() { return static_cast<long>(fake::PeakResidentBytes() / 1024); }

// A JPEG's mean deviation from its pattern over a sample of its pixels, in
// hundredths: lossy coding leaves a few levels.
int MeanPixelError(const Image& image) {
  std::uint64_t sum = 0, count = 0;
  const std::uint64_t width = std::uint64_t(image.width);
  for (std::uint64_t at = 12345; at < width * std::uint64_t(image.height); at += 9973) {
    for (int c = 0; c < 3; ++c, ++count) {
      const int want = jpeg_fixture::JpegPattern(at % width, at / width, c);
      sum += std::uint64_t(std::abs(image.pixels[at * 4 + std::uint64_t(c)] - want));
    }
  }
  return count == 0 ? 0 : int(sum * 100 / count);
}

Decoded LoadAndDecode(const std::string& path, char expected) {
  Decoded result;
  const long start = ResidentKiB();
  Result<Image> loaded = LoadImageFile(path);
  result.error = loaded.error;
  result.wholeRows = loaded.value.wholeRows;
  if (loaded.value.depth == 24) result.pixelError = MeanPixelError(loaded.value);
  const DecodedStream decoded = DecodeStream(std::move(loaded.value));
  result.peakKiB = PeakKiB();
  result.peakGrowthKiB = result.peakKiB - start;
  result.letterloom = decoded.kind == StreamKind::Letterloom;
  result.cutShort = decoded.cutShort;
  result.textBytes = decoded.bytes.size();
  result.unlikeBytes = decoded.bytes.size() - std::uint64_t(std::count(decoded.bytes.begin(), decoded.bytes.end(), expected));
  return result;
}

// The picture's pixels are the only copy: the rows the decode has read go as
// its text grows, and image data that hardly packs is inflated as it is
// read, never gathered beside them.
TEST(BudgetMemory, FullTextAtTheBudgetDecodesWithinOnePictureOfMemory) {
  constexpr std::uint64_t kDataPixels = std::uint64_t(kBudgetSide - 1) * (kBudgetSide - 1);
  struct Case {
    const char* name;
    bool header;
    std::uint64_t textBytes;
  };
  const Case cases[] = {
      {"a foreign picture read by the pixel rules", false, kDataPixels * 4},
      {"a Letterloom picture", true, (kDataPixels - 5) * 4},
  };
  fake::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hostile::Bytes png = hostile::FullTextPng(kBudgetSide, kBudgetSide, 'A', c.header);
    fake::WriteWholeFile(dir.File("full.png"), std::string(png.begin(), png.end()));
    const Decoded d = fake::InChildProcess<Decoded>([&] { return LoadAndDecode(dir.File("full.png"), 'A'); });
    ASSERT_GE(d.peakGrowthKiB, 0) << "the child gave no answer";
    EXPECT_EQ(d.error, Error::None);
    EXPECT_EQ(d.letterloom, c.header);
    EXPECT_FALSE(d.cutShort);
    EXPECT_EQ(d.textBytes, c.textBytes);
    EXPECT_EQ(d.unlikeBytes, 0u);
    if (!fake::kPeaksAreTheProgramsOwn) continue;
    EXPECT_LT(d.peakGrowthKiB, kPictureKiB + kWorkingKiB) << "the picture and its text held at once";
    EXPECT_LT(d.peakKiB, 512 * kMiB);
  }
}

// Image data that hardly packs (a binary text) is as large as the pixels:
// it is inflated as it is read, never gathered whole beside them. A quarter
// of the budget shows it at a quarter of the cost.
TEST(BudgetMemory, ImageDataThatHardlyPacksIsNotHeldBesideThePixels) {
  constexpr std::uint32_t kSide = kBudgetSide / 2;
  constexpr long kPixelsKiB = long(kSide) * kSide * 4 / 1024;
  hostile::Bytes png = hostile::PngStart(kSide, kSide);
  std::uint32_t noise = 1;
  const auto fill = [&](std::uint32_t, std::uint8_t* row) {
    for (std::uint32_t i = 0; i < kSide * 4; ++i) {
      noise = noise * 1664525u + 1013904223u;
      row[i] = static_cast<std::uint8_t>(noise >> 24 | 0x80);  // never 0: every byte is text
    }
  };
  hostile::AppendImageData(png, hostile::DeflateRows(kSide, kSide * 4, fill, Z_NO_COMPRESSION));
  fake::TempDir dir;
  fake::WriteWholeFile(dir.File("noise.png"), std::string(png.begin(), png.end()));
  ASSERT_GT(png.size(), std::size_t(kPixelsKiB) * 1024);
  png = {};
  const Decoded d = fake::InChildProcess<Decoded>([&] { return LoadAndDecode(dir.File("noise.png"), 0); });
  ASSERT_GE(d.peakGrowthKiB, 0) << "the child gave no answer";
  EXPECT_EQ(d.error, Error::None);
  EXPECT_EQ(d.textBytes, std::uint64_t(kSide - 1) * (kSide - 1) * 4);
  // The test held the whole file itself a moment before: only a peak of the
  // work's own tells whether the loader held it too.
  if (fake::kPeaksAreTheProgramsOwn && fake::kWorkHasItsOwnPeak) {
    EXPECT_LT(d.peakGrowthKiB, kPixelsKiB + kWorkingKiB) << "the image data gathered beside the pixels";
  }
}

// A progressive picture keeps its coefficients while its rows are made:
// with three colour planes of full size, 6 bytes a pixel beside the
// pixels' 4. Inside the budget it loads, and needs no more than that.
TEST(BudgetMemory, ProgressiveFullColourJpegAtTheBudgetLoads) {
  hostile::JpegSpec spec{.width = int(kBudgetSide), .height = int(kBudgetSide), .progressive = true,
                         .fullColour = true, .quality = 50};
  fake::TempDir dir;
  {
    const hostile::Bytes jpeg = hostile::MakeJpeg(spec);
    ASSERT_FALSE(jpeg.empty());
    fake::WriteWholeFile(dir.File("progressive.jpg"), std::string(jpeg.begin(), jpeg.end()));
  }
  const Decoded d = fake::InChildProcess<Decoded>([&] { return LoadAndDecode(dir.File("progressive.jpg"), 0); });
  ASSERT_GE(d.peakGrowthKiB, 0) << "the child gave no answer";
  EXPECT_EQ(d.error, Error::None);
  EXPECT_GE(d.wholeRows, int(kBudgetSide));
  EXPECT_GE(d.pixelError, 0);
  EXPECT_LE(d.pixelError, 1000) << "a mean deviation of 10 levels at most";
  EXPECT_EQ(d.textBytes, std::uint64_t(kBudgetSide - 1) * (kBudgetSide - 1) * 3) << "R, G and B of every pixel";
  if (fake::kPeaksAreTheProgramsOwn) {
    EXPECT_LT(d.peakGrowthKiB, kPictureKiB / 4 * 10 + kWorkingKiB);
  }
}

}  // namespace
}  // namespace codec
