// Loading: every PNG colour type and depth, interlaced twins, damaged data, bitmaps, icons, JPEG.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "codec/image_loader.h"
#include "codec/png_writer.h"
#include "codec/stream_decoder.h"
#include "support/codec_fixtures.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_fixture.h"
#include "support/process_memory.h"

namespace codec {
namespace {

using codec_fixtures::Bytes;
using codec_fixtures::PngSpec;

// Puts a load's image under WorkImage as the desktop program keeps it;
// false (and no image) when the load failed.
bool LoadInto(ImageStore& store, Result<Image> loaded) {
  store.FreeImage(WorkImage);
  if (!loaded.ok()) return false;
  store.PutImage(WorkImage, std::move(loaded.value));
  return true;
}

std::uint8_t Pattern(int x, int y, int channel) {
  return static_cast<std::uint8_t>(x * 37 + y * 101 + channel * 53 + 7);
}

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A fixture kind: how its samples are made and what each pixel must load as.
struct Kind {
  const char* name;
  int colourType;
  int bitDepth;
  int depth;  // of the loaded image
  bool withTransparency;
};

const std::vector<png_color> kPalette{{10, 20, 30}, {200, 100, 50}, {0, 255, 1}, {7, 8, 9}};
const Bytes kPaletteAlpha{0, 128, 255};  // entry 3 has none: opaque

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
  }
}

std::uint8_t Sample(const Kind& kind, int x, int y, int c) {
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) return Pattern(x, y, 0) % kPalette.size();
  if (kind.bitDepth == 1) return Pattern(x, y, 0) & 1;
  return Pattern(x, y, c);
}

PngSpec MakeSpec(const Kind& kind, int width, int height, bool interlaced) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colourType = kind.colourType;
  spec.bitDepth = kind.bitDepth;
  spec.interlaced = interlaced;
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) spec.palette = kPalette;
  if (kind.withTransparency) spec.transparency = kPaletteAlpha;
  const int channels = Channels(kind.colourType);
  for (int y = 0; y < height; ++y) {
    Bytes row;
    if (kind.bitDepth == 1) {
      row.assign((width + 7) / 8, 0);
      for (int x = 0; x < width; ++x) row[x / 8] |= Sample(kind, x, y, 0) << (7 - x % 8);
    }
    for (int x = 0; x < width && kind.bitDepth != 1; ++x) {
      for (int c = 0; c < channels; ++c) {
        row.push_back(Sample(kind, x, y, c));
        if (kind.bitDepth == 16) row.push_back(static_cast<std::uint8_t>(~Sample(kind, x, y, c)));
      }
    }
    spec.rows.push_back(row);
  }
  return spec;
}

// What PixelValue must give for pixel (x, y): R, G, B and the alpha as the
// image holds it (0 for images without alpha).
Rgba Expected(const Kind& kind, int x, int y) {
  const auto s = [&](int c) { return Sample(kind, x, y, c); };
  switch (kind.colourType) {
    case PNG_COLOR_TYPE_GRAY: {
      const std::uint8_t grey = kind.bitDepth == 1 ? std::uint8_t(s(0) * 255) : s(0);
      return {grey, grey, grey, 0};
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {s(0), s(0), s(0), s(1)};
    case PNG_COLOR_TYPE_RGB: return {s(0), s(1), s(2), 0};
    case PNG_COLOR_TYPE_RGB_ALPHA: return {s(0), s(1), s(2), s(3)};
    default: {
      const std::size_t i = s(0);
      const std::uint8_t alpha =
          !kind.withTransparency ? 0 : i < kPaletteAlpha.size() ? kPaletteAlpha[i] : 255;
      return {kPalette[i].red, kPalette[i].green, kPalette[i].blue, alpha};
    }
  }
}

// True when the store holds a WorkImage whose pixels can be read: decoded,
// and as many bytes as its size needs.
bool Readable(const ImageStore& store) {
  const Image* image = store.Find(WorkImage);
  return image != nullptr && image->pixelsDecoded &&
         image->pixels.size() == ImageBytes(image->width, image->height);
}

// R, G and B of pixel (x, y) of the WorkImage, without its alpha.
ColourValue ColourOf(const ImageStore& store, int x, int y) {
  return PixelValue(*store.Find(WorkImage), x, y) & 0x00FFFFFFu;
}

Rgba PixelOf(const ImageStore& store, int x, int y) {
  const ColourValue v = PixelValue(*store.Find(WorkImage), x, y);
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

const std::vector<Kind> kKinds{
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, 24, false},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, 24, false},
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, 24, false},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, 24, false},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16, 24, false},
    {"palette", PNG_COLOR_TYPE_PALETTE, 8, 24, false},
    {"palette with tRNS", PNG_COLOR_TYPE_PALETTE, 8, 32, true},
    {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 32, false},
    {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 32, false},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 32, false},
    {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 32, false},
};

TEST(LoadImage, EveryColourTypeDepthAndInterlaceGivesItsTruePixels) {
  fake::TempDir dir;
  constexpr int kWidth = 13, kHeight = 11;  // every Adam7 pass holds pixels
  for (const Kind& kind : kKinds) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (interlaced ? " interlaced" : ""));
      const Bytes png = codec_fixtures::MakePng(MakeSpec(kind, kWidth, kHeight, interlaced));
      ASSERT_FALSE(png.empty());
      codec_fixtures::WriteBytes(dir.File("fixture.png"), png);
      ImageStore fromFile, fromMemory;
      ASSERT_TRUE(LoadInto(fromFile, LoadImageFile(dir.File("fixture.png"))));
      ASSERT_TRUE(LoadInto(fromMemory, LoadImageMemory(png.data(), png.size())));
      for (ImageStore* store : {&fromFile, &fromMemory}) {
        EXPECT_EQ(store->Find(WorkImage)->depth, kind.depth);
        ASSERT_TRUE(Readable(*store));
        ASSERT_EQ(store->Find(WorkImage)->width, kWidth);
        ASSERT_EQ(store->Find(WorkImage)->height, kHeight);
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(PixelOf(*store, x, y), Expected(kind, x, y)) << x << "," << y;
          }
        }
      }
    }
  }
}

Bytes RgbaPng(int width, int height) {
  return codec_fixtures::MakePng(MakeSpec(kKinds[9], width, height, false));
}

// RGBA noise, so the data spans many IDAT chunks; libpng chooses a filter
// per row, so the file takes libpng's path.
PngSpec NoiseSpec(int side) {
  PngSpec spec;
  spec.width = spec.height = side;
  std::uint32_t noise = 1;
  for (int y = 0; y < spec.height; ++y) {
    Bytes row(std::size_t(spec.width) * 4);
    for (std::uint8_t& byte : row) byte = std::uint8_t((noise = noise * 1103515245u + 12345u) >> 16);
    spec.rows.push_back(row);
  }
  return spec;
}

// An image of 256 x 128 pixels of noise, alpha included: EncodePng's own
// kind of file (None filter) takes the reader's direct path.
Image NoiseImage() {
  Result<Image> made = MakeOpaqueImage(256, 128);
  EXPECT_TRUE(made.ok());
  std::uint32_t noise = 7;
  std::uint8_t* p = made.value.pixels.data();
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x, p += 4) {
      noise = noise * 1103515245u + 12345u;
      for (int c = 0; c < 4; ++c) p[c] = std::uint8_t(noise >> (8 * c));  // R, G, B, A
    }
  }
  return std::move(made.value);
}

TEST(LoadImage, TruncatedDataKeepsTheRowsReadSoFar) {
  const PngSpec spec = NoiseSpec(128);
  const Bytes whole = codec_fixtures::MakePng(spec);
  const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  ImageStore store;
  ASSERT_TRUE(LoadInto(store, LoadImageMemory(cut.data(), cut.size())));
  ASSERT_TRUE(Readable(store));
  for (int x = 0; x < spec.width; ++x) {
    const std::uint8_t* p = spec.rows[0].data() + x * 4;
    EXPECT_EQ(PixelOf(store, x, 0), (Rgba{p[0], p[1], p[2], p[3]}));
    EXPECT_EQ(PixelOf(store, x, spec.height - 1), (Rgba{0, 0, 0, 0}));
  }
}

// Appends a chunk with its length and CRC.
void AppendChunk(Bytes& png, const std::string& type, const Bytes& data) {
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(std::uint8_t(data.size() >> shift));
  Bytes body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  const std::uint32_t crc = std::uint32_t(crc32(0, body.data(), uInt(body.size())));
  png.insert(png.end(), body.begin(), body.end());
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(std::uint8_t(crc >> shift));
}

TEST(LoadImage, OwnFileCutOrDamagedKeepsTheWholeRowsBeforeTheBreak) {
  const Image original = NoiseImage();
  const Result<std::string> png = EncodePng(original);
  ASSERT_TRUE(png.ok());
  const Bytes whole(png.value.begin(), png.value.end());
  Bytes damaged = whole;
  damaged[whole.size() / 2] ^= 0x55;  // inside an IDAT chunk: its CRC no longer matches
  const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  // Half the zlib stream in one IDAT chunk whose CRC is right: the data itself ends early.
  Bytes stream;
  for (const auto& chunk : codec_fixtures::Chunks(whole)) {
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  }
  stream.resize(stream.size() / 2);
  Bytes shortStream(whole.begin(), whole.begin() + 8 + 25);  // signature and IHDR
  AppendChunk(shortStream, "IDAT", stream);
  AppendChunk(shortStream, "IEND", {});
  for (const Bytes* bytes : std::vector<const Bytes*>{&whole, &cut, &damaged, &shortStream}) {
    ImageStore loaded;
    ASSERT_TRUE(LoadInto(loaded, LoadImageMemory(bytes->data(), bytes->size())));
    const Image& image = *loaded.Find(WorkImage);
    ASSERT_EQ(image.depth, 32);
    if (bytes == &whole) {
      EXPECT_EQ(image.pixels, original.pixels);
      continue;
    }
    const std::size_t rowBytes = 256 * 4;
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.begin() + rowBytes,
                           original.pixels.begin()));
    EXPECT_TRUE(std::all_of(image.pixels.end() - rowBytes, image.pixels.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// The bytes of rows 0.. of `image` that equal those of `expected` (R, G, B, A).
int RowsEqual(const Image& image, const PixelBytes& expected) {
  const std::size_t rowBytes = std::size_t(image.width) * 4;
  int rows = 0;
  while (rows < image.height && std::equal(image.pixels.begin() + rows * rowBytes,
                                           image.pixels.begin() + (rows + 1) * rowBytes,
                                           expected.begin() + rows * rowBytes)) {
    ++rows;
  }
  return rows;
}

PixelBytes PixelsOf(const PngSpec& spec) {
  PixelBytes pixels;
  for (const Bytes& row : spec.rows) {
    const std::size_t at = pixels.size();
    pixels.resize(at + row.size());
    std::copy(row.begin(), row.end(), pixels.begin() + at);
  }
  return pixels;
}

Bytes Cut(const Bytes& bytes, std::size_t keep) { return Bytes(bytes.begin(), bytes.begin() + keep); }

// A plain 8-bit RGBA PNG of side x side noise in stored deflate blocks:
// more image data than the reader gathers whole (it is inflated as it is
// read), in IDAT chunks of 64 KiB. `pixels` receives what it holds.
Bytes LargeNoisePng(std::uint32_t side, PixelBytes& pixels) {
  const std::size_t rowBytes = std::size_t(side) * 4;
  pixels.resize(rowBytes * side);
  std::uint32_t noise = 3;
  const auto fill = [&](std::uint32_t y, std::uint8_t* row) {
    for (std::size_t i = 0; i < rowBytes; ++i) row[i] = std::uint8_t((noise = noise * 1103515245u + 12345u) >> 16);
    std::copy(row, row + rowBytes, pixels.begin() + std::ptrdiff_t(y * rowBytes));
  };
  Bytes png = hostile::PngStart(side, side);
  hostile::AppendImageData(png, hostile::DeflateRows(side, rowBytes, fill, Z_NO_COMPRESSION));
  return png;
}

TEST(LoadImage, WholeRowsTellWhichRowsArrived) {
  const Image own = NoiseImage();
  const Result<std::string> encoded = EncodePng(own);
  ASSERT_TRUE(encoded.ok());
  const Bytes ownPng(encoded.value.begin(), encoded.value.end());
  const std::vector<std::size_t> chunks = codec_fixtures::ChunkOffsets(ownPng, "IDAT");
  ASSERT_GE(chunks.size(), 4u);
  const auto damaged = [&](std::size_t chunk) {
    Bytes png = ownPng;
    codec_fixtures::DamageChunk(png, chunks[chunk]);
    return png;
  };
  const PngSpec noise = NoiseSpec(96);
  const PixelBytes noisePixels = PixelsOf(noise);
  const Bytes filtered = codec_fixtures::MakePng(noise);
  PngSpec interlacedSpec = noise;
  interlacedSpec.interlaced = true;
  const Bytes interlaced = codec_fixtures::MakePng(interlacedSpec);
  // libpng checks the CRC of the last IDAT chunk after giving the last row:
  // the read of that row fails, yet the row is written.
  const Kind& rgba16 = kKinds[10];
  const Bytes deep = codec_fixtures::MakePng(MakeSpec(rgba16, 7, 5, false));
  Bytes deepCrcWrong = deep;
  const std::size_t deepIdat = codec_fixtures::ChunkOffsets(deep, "IDAT").back();
  deepCrcWrong[deepIdat + 8 + (std::size_t(deep[deepIdat + 2]) << 8 | deep[deepIdat + 3])] ^= 0xFF;
  PixelBytes deepPixels;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const Rgba p = Expected(rgba16, x, y);
      for (std::uint8_t byte : {p.r, p.g, p.b, p.a}) {
        deepPixels.resize(deepPixels.size() + 1);
        deepPixels[deepPixels.size() - 1] = byte;
      }
    }
  }

  PixelBytes largePixels;
  const Bytes large = LargeNoisePng(2200, largePixels);
  ASSERT_GT(large.size(), std::size_t(16) << 20);
  const std::vector<std::size_t> largeChunks = codec_fixtures::ChunkOffsets(large, "IDAT");
  const auto largeDamaged = [&](std::size_t chunk) {
    Bytes png = large;
    codec_fixtures::DamageChunk(png, largeChunks[chunk]);
    return png;
  };

  constexpr int kTheRowsThatMatch = -1;  // some rows, not all: exactly those equal to the original
  struct Case {
    const char* name;
    Bytes bytes;
    const PixelBytes* original;
    int wholeRows;
    int rowsEqual;
  };
  const std::vector<Case> cases{
      {"own file whole", ownPng, &own.pixels, 128, 128},
      {"own file cut at a third", Cut(ownPng, ownPng.size() / 3), &own.pixels, kTheRowsThatMatch, 0},
      {"own file cut at two thirds", Cut(ownPng, ownPng.size() * 2 / 3), &own.pixels, kTheRowsThatMatch, 0},
      {"own file, an IDAT chunk's CRC wrong mid-way", damaged(chunks.size() / 2), &own.pixels,
       kTheRowsThatMatch, 0},
      {"own file, the last IDAT chunk's CRC wrong", damaged(chunks.size() - 1), &own.pixels,
       kTheRowsThatMatch, 0},
      {"filtered file cut at half", Cut(filtered, filtered.size() / 2), &noisePixels, kTheRowsThatMatch, 0},
      {"interlaced file cut in its early passes", Cut(interlaced, interlaced.size() / 4), &noisePixels, 0, 0},
      {"16 bits, the last CRC wrong after the last row", deepCrcWrong, &deepPixels, 4, 5},
      {"16 bits whole", deep, &deepPixels, 5, 5},
      {"large file whole", large, &largePixels, 2200, 2200},
      {"large file cut at half", Cut(large, large.size() / 2), &largePixels, kTheRowsThatMatch, 0},
      {"large file, an IDAT chunk's CRC wrong mid-way", largeDamaged(largeChunks.size() / 2), &largePixels,
       kTheRowsThatMatch, 0},
      {"large file, the last IDAT chunk's CRC wrong", largeDamaged(largeChunks.size() - 1), &largePixels,
       kTheRowsThatMatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Image> loaded = LoadImageMemory(c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(loaded.ok());
    const Image& image = loaded.value;
    const int equal = RowsEqual(image, *c.original);
    if (c.wholeRows == kTheRowsThatMatch) {
      EXPECT_EQ(image.wholeRows, equal);
      EXPECT_GT(equal, 0);
      EXPECT_LT(equal, image.height);
    } else {
      EXPECT_EQ(image.wholeRows, c.wholeRows);
      EXPECT_EQ(equal, c.rowsEqual);
    }
    // Below the rows that may hold something there is nothing at all.
    const int filled = std::min(image.filledRows, image.height);
    EXPECT_LE(image.wholeRows, filled);
    EXPECT_TRUE(std::all_of(image.pixels.begin() + std::size_t(filled) * image.width * 4,
                            image.pixels.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(LoadImage, DamagedOrHostileHeadersAreRefused) {
  const Bytes good = RgbaPng(8, 8);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases{
      {"IHDR CRC", [](Bytes& b) { b[29] ^= 0xFF; }},
      {"colour type 5", [](Bytes& b) { b[25] = 5; }},
      {"width 0", [](Bytes& b) { b[16] = b[17] = b[18] = b[19] = 0; }},
      {"signature only", [](Bytes& b) { b.resize(8); }},
      {"short signature", [](Bytes& b) { b.resize(5); }},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    ImageStore store;
    EXPECT_FALSE(LoadInto(store, LoadImageMemory(bytes.data(), bytes.size()))) << c.name;
    EXPECT_EQ(store.Find(WorkImage), nullptr) << c.name;
  }
  // Sides beyond 32767 are refused, whatever the data holds.
  ImageStore store;
  const Bytes wide = codec_fixtures::MakePng(MakeSpec(kKinds[0], kMaxImageSide + 1, 1, false));
  ASSERT_FALSE(wide.empty());
  EXPECT_FALSE(LoadInto(store, LoadImageMemory(wide.data(), wide.size())));
}

// One PNG chunk: length, type, data, CRC.
void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
  const auto put32 = [&png](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  put32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

TEST(LoadImage, TinyFileClaimingAHugePictureTakesNoMemoryForTheRowsItLacks) {
  constexpr std::uint32_t kSide = 8192;  // 256 MiB of RGBA claimed by a file of a few dozen bytes
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header = {0, 0, 0x20, 0, 0, 0, 0x20, 0, 8, 6, 0, 0, 0};
  AppendChunk(png, "IHDR", header);
  Bytes row(2 * (1 + kSide * 4), 0x41);  // two whole rows, each behind filter byte 0 (None)
  row[0] = 0;
  row[1 + kSide * 4] = 0;
  Bytes packed(compressBound(row.size()));
  uLongf packedSize = packed.size();
  ASSERT_EQ(compress(packed.data(), &packedSize, row.data(), row.size()), Z_OK);
  packed.resize(packedSize);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", {});
  const std::size_t before = fake::ResidentBytes();
  ImageStore store;
  ASSERT_TRUE(LoadInto(store, LoadImageMemory(png.data(), png.size())));
  EXPECT_EQ(store.Find(WorkImage)->width, int(kSide));
  // The whole rows delivered take memory; the 8190 rows claimed beyond them do not.
  EXPECT_LT(fake::ResidentBytes(), before + (std::size_t(16) << 20));
  ASSERT_TRUE(Readable(store));
  EXPECT_EQ(ColourOf(store, kSide - 1, 1), PackRgba(0x41, 0x41, 0x41, 0));
  EXPECT_EQ(ColourOf(store, 0, 2), 0u);
  EXPECT_EQ(ColourOf(store, 7, 4000), 0u);
}

TEST(LoadImage, FailuresNameTheirCause) {
  fake::TempDir dir;
  fake::WriteWholeFile(dir.File("text.png"), "just some text");
  struct Case {
    const char* name;
    std::string path;
    Error error;
    int cause;  // the system's error number the result carries; 0: none
  };
  std::vector<Case> cases = {
      {"missing", dir.File("absent.png"), Error::CannotOpen, ENOENT},
      {"folder", dir.Root().string(), Error::CannotOpen, EISDIR},
      {"text", dir.File("text.png"), Error::NotAPicture, 0},
  };
#ifndef _WIN32
  // A pipe nobody writes to: opening it must not wait for a writer (Windows
  // has no named pipes in its folders); it cannot be read from its start again.
  ASSERT_EQ(mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
  cases.push_back({"writer-less pipe", dir.File("pipe.png"), Error::CannotRead, ESPIPE});
#endif
  for (const auto& c : cases) {
    const Result<Image> loaded = LoadImageFile(c.path);
    EXPECT_EQ(loaded.error, c.error) << c.name;
    EXPECT_EQ(loaded.cause.code(), c.cause) << c.name;
  }
}

// A bitmap file: `bits` 8 (palette of 256 grey levels), 24 or 32; rows bottom-up.
Bytes MakeBmp(int width, int height, int bits, const std::function<Rgba(int, int)>& pixel) {
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  const std::size_t paletteBytes = bits == 8 ? 256 * 4 : 0;
  const std::size_t offset = 14 + 40 + paletteBytes;
  Bytes b(offset + stride * height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, std::uint32_t(b.size()));
  put32(10, std::uint32_t(offset));
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  b[26] = 1;
  b[28] = std::uint8_t(bits);
  for (std::size_t i = 0; i < paletteBytes / 4; ++i) {
    b[54 + i * 4] = b[54 + i * 4 + 1] = b[54 + i * 4 + 2] = std::uint8_t(i);
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.data() + offset + stride * std::size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      if (bits == 8) {
        row[x] = p.r;
        continue;
      }
      std::uint8_t* q = row + std::size_t(x) * (bits / 8);
      q[0] = p.b;
      q[1] = p.g;
      q[2] = p.r;
      if (bits == 32) q[3] = p.a;
    }
  }
  return b;
}

TEST(LoadImage, BitmapsOfEightTwentyFourAndThirtyTwoBits) {
  const auto colour = [](int x, int y) {
    return Rgba{Pattern(x, y, 0), Pattern(x, y, 1), Pattern(x, y, 2), Pattern(x, y, 3)};
  };
  struct Case {
    int bits;
    int readsAsDepth;  // 8 reads as 24: without alpha
    std::function<Rgba(int, int)> expected;
  };
  const std::vector<Case> cases{
      {8, 24, [&](int x, int y) { const auto g = colour(x, y).r; return Rgba{g, g, g, 0}; }},
      {24, 24, [&](int x, int y) { auto p = colour(x, y); p.a = 0; return p; }},
      {32, 32, colour},
  };
  for (const Case& c : cases) {
    const Bytes bmp = MakeBmp(5, 3, c.bits, colour);  // 5 wide: rows need padding
    ImageStore store;
    ASSERT_TRUE(LoadInto(store, LoadImageMemory(bmp.data(), bmp.size()))) << c.bits;
    EXPECT_EQ(store.Find(WorkImage)->depth, c.bits);
    ASSERT_TRUE(Readable(store));
    EXPECT_EQ(ToRgba(*store.Find(WorkImage))[3], c.readsAsDepth == 32 ? c.expected(0, 0).a : 255) << c.bits;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelOf(store, x, y), c.expected(x, y)) << c.bits;
    }
  }
}

TEST(LoadImage, BmDataNeverReachesThePngReader) {
  Bytes bytes{'B', 'M'};
  const Bytes png = RgbaPng(4, 4);
  bytes.insert(bytes.end(), png.begin(), png.end());
  ImageStore store;
  EXPECT_FALSE(LoadInto(store, LoadImageMemory(bytes.data(), bytes.size())));
  Bytes truncated = MakeBmp(4, 4, 24, [](int, int) { return Rgba{1, 2, 3, 4}; });
  truncated.resize(truncated.size() - 1);
  EXPECT_FALSE(LoadInto(store, LoadImageMemory(truncated.data(), truncated.size())));
}

TEST(LoadImage, IconLoadsWithItsPixelsNotDecoded) {
  Bytes ico{0, 0, 1, 0, 1, 0,                     // directory: one image
            48, 32, 0, 0, 1, 0, 32, 0,            // 48 x 32, 32 bits
            40, 0, 0, 0, 22, 0, 0, 0};            // 40 bytes at offset 22
  ico.resize(22 + 40, 0);
  ico[22] = 40;
  ImageStore store;
  ASSERT_TRUE(LoadInto(store, LoadImageMemory(ico.data(), ico.size())));
  EXPECT_EQ(store.Find(WorkImage)->width, 48);
  EXPECT_EQ(store.Find(WorkImage)->height, 32);
  EXPECT_EQ(store.Find(WorkImage)->depth, 32);
  EXPECT_FALSE(Readable(store));
  EXPECT_EQ(DecodeText(*store.Find(WorkImage)), "");
}


// A JPEG of width x height all of one colour, (200, 40, 90), at quality 95.
Bytes SolidJpeg(int width, int height) {
  return jpeg_fixture::MakeJpeg(
      {.width = width, .height = height, .quality = 95, .solid = jpeg_fixture::Rgb{200, 40, 90}});
}

TEST(LoadImage, JpegLoadsAsTwentyFourBits) {
  const Bytes jpeg = SolidJpeg(24, 16);
  fake::TempDir dir;
  codec_fixtures::WriteBytes(dir.File("photo.png"), jpeg);  // chosen in the PNG requester
  ImageStore store;
  ASSERT_TRUE(LoadInto(store, LoadImageFile(dir.File("photo.png"))));
  EXPECT_EQ(store.Find(WorkImage)->depth, 24);
  ASSERT_TRUE(Readable(store));
  EXPECT_EQ(store.Find(WorkImage)->width, 24);
  const Rgba p = PixelOf(store, 10, 8);
  EXPECT_NEAR(p.r, 200, 3);
  EXPECT_NEAR(p.g, 40, 3);
  EXPECT_NEAR(p.b, 90, 3);
  EXPECT_EQ(p.a, 0);
  // A damaged JPEG neither crashes nor makes a picture from its header alone.
  const Bytes cut(jpeg.begin(), jpeg.begin() + 20);
  EXPECT_FALSE(LoadInto(store, LoadImageMemory(cut.data(), cut.size())));
}

TEST(LoadImage, CutJpegKeepsTheRowsReadSoFarAndMakesUpNoRest) {
  const Bytes jpeg = SolidJpeg(512, 2048);  // big enough that data outweighs the header
  const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
  fake::TempDir dir;
  codec_fixtures::WriteBytes(dir.File("cut.jpg"), cut);
  const Result<Image> fromFile = LoadImageFile(dir.File("cut.jpg"));
  ImageStore store;
  ASSERT_TRUE(LoadInto(store, LoadImageMemory(cut.data(), cut.size())));
  const Image& image = *store.Find(WorkImage);
  EXPECT_GT(image.wholeRows, 0);
  EXPECT_LT(image.wholeRows, 2048);
  EXPECT_EQ(image.wholeRows, image.filledRows);
  // A file reaches libjpeg through the same reader as every other loader's.
  ASSERT_TRUE(fromFile.ok());
  EXPECT_EQ(fromFile.value.wholeRows, image.wholeRows);
  EXPECT_EQ(fromFile.value.pixels, image.pixels);
  ASSERT_TRUE(Readable(store));
  EXPECT_NEAR(PixelOf(store, 5, 1).r, 200, 3);
  const Rgba last = PixelOf(store, 5, 2047);
  EXPECT_EQ(last.r + last.g + last.b, 0) << "the rows after the break stay 0";
}

TEST(LoadImage, ProgressiveJpegLoadsWholeAndCutKeepsTheScansThatArrived) {
  const hostile::JpegSpec spec{.width = 96, .height = 64, .progressive = true};
  hostile::JpegSpec baselineSpec = spec;
  baselineSpec.progressive = false;
  const Bytes whole = hostile::MakeJpeg(spec);
  const Bytes baseline = hostile::MakeJpeg(baselineSpec);
  // Past its first scans (the colours of every block): later detail is lost, no row is.
  const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 3 / 5));
  ImageStore reference, progressive, partial;
  ASSERT_TRUE(LoadInto(reference, LoadImageMemory(baseline.data(), baseline.size())));
  ASSERT_TRUE(LoadInto(progressive, LoadImageMemory(whole.data(), whole.size())));
  ASSERT_TRUE(LoadInto(partial, LoadImageMemory(cut.data(), cut.size())));
  EXPECT_GE(partial.Find(WorkImage)->filledRows, 64);
  EXPECT_EQ(partial.Find(WorkImage)->wholeRows, 0) << "no row has the detail of the scans that never came";
  EXPECT_EQ(progressive.Find(WorkImage)->wholeRows, 64);
  for (ImageStore* store : {&reference, &progressive, &partial}) {
    ASSERT_TRUE(Readable(*store));
  }
  for (int y = 0; y < 64; y += 9) {
    for (int x = 0; x < 96; x += 7) {
      const Rgba want = PixelOf(reference, x, y), got = PixelOf(progressive, x, y);
      const Rgba rough = PixelOf(partial, x, y);
      EXPECT_NEAR(got.r, want.r, 12) << x << "," << y;
      EXPECT_NEAR(got.b, want.b, 12) << x << "," << y;
      EXPECT_NEAR(rough.g, want.g, 60) << x << "," << y;
      EXPECT_GT(rough.r + rough.g + rough.b, 0) << x << "," << y;
    }
  }
}


// Where the entropy-coded data of the scan whose header starts at the n-th
// SOS marker (from 0) begins, and where the marker after it stands.
struct ScanData {
  std::size_t begin = 0;
  std::size_t end = 0;
};

ScanData FindScan(const Bytes& jpeg, int n) {
  ScanData scan;
  for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xDA || n-- > 0) continue;
    scan.begin = i + 2 + (std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    break;
  }
  for (std::size_t i = scan.begin; scan.begin != 0 && i + 1 < jpeg.size(); ++i) {
    const bool restart = jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7;
    if (jpeg[i] == 0xFF && jpeg[i + 1] != 0 && !restart) {
      scan.end = i;
      break;
    }
  }
  return scan;
}

// The JPEG's first `keep` bytes, then an end-of-image marker: its data cut
// by a marker, as a file joined from a broken copy would be.
Bytes CutByMarker(const Bytes& jpeg, std::size_t keep) {
  Bytes cut(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(keep));
  if (!cut.empty() && cut.back() == 0xFF) cut.pop_back();  // no marker of a stuffed byte
  cut.insert(cut.end(), {0xFF, 0xD9});
  return cut;
}

struct ArithmeticCase {
  const char* name;
  hostile::JpegSpec spec;
};

std::vector<ArithmeticCase> ArithmeticCases() {
  const hostile::JpegSpec base{.width = 96, .height = 160, .arithmetic = true};
  hostile::JpegSpec progressive = base, restarts = base, fullColour = base;
  progressive.progressive = true;
  restarts.restartRows = 1;
  fullColour.fullColour = true;
  return {{"sequential", base},
          {"progressive", progressive},
          {"restart every row", restarts},
          {"4:4:4", fullColour}};
}

TEST(LoadImage, ArithmeticJpegLoadsAsItsHuffmanTwin) {
  for (const ArithmeticCase& c : ArithmeticCases()) {
    SCOPED_TRACE(c.name);
    hostile::JpegSpec huffmanSpec = c.spec;
    huffmanSpec.arithmetic = false;
    const Bytes arithmetic = hostile::MakeJpeg(c.spec), huffman = hostile::MakeJpeg(huffmanSpec);
    ASSERT_NE(arithmetic, huffman);
    const Result<Image> a = LoadImageMemory(arithmetic.data(), arithmetic.size());
    const Result<Image> h = LoadImageMemory(huffman.data(), huffman.size());
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(h.ok());
    // The same coefficients, coded another way: the same pixels, every row whole.
    EXPECT_EQ(a.value.pixels, h.value.pixels);
    EXPECT_GE(a.value.wholeRows, c.spec.height);
    EXPECT_GE(a.value.filledRows, c.spec.height);
  }
}

// An arithmetic coder that meets a marker reads zero bits from there on
// without a word, and would make up every block still to come.
TEST(LoadImage, ArithmeticJpegCutByAMarkerKeepsOnlyTheRowsItsDataReached) {
  for (const ArithmeticCase& c : ArithmeticCases()) {
    SCOPED_TRACE(c.name);
    const Bytes whole = hostile::MakeJpeg(c.spec);
    const ScanData scan = FindScan(whole, 0);  // the first scan: every row's first data
    ASSERT_LT(scan.begin, scan.end);
    const Bytes cut = CutByMarker(whole, scan.begin + (scan.end - scan.begin) * 2 / 5);
    const Result<Image> reference = LoadImageMemory(whole.data(), whole.size());
    const Result<Image> loaded = LoadImageMemory(cut.data(), cut.size());
    fake::TempDir dir;
    codec_fixtures::WriteBytes(dir.File("cut.jpg"), cut);
    const Result<Image> fromFile = LoadImageFile(dir.File("cut.jpg"));
    ASSERT_TRUE(reference.ok());
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(fromFile.ok());
    const Image& image = loaded.value;
    EXPECT_EQ(fromFile.value.pixels, image.pixels);
    EXPECT_GT(image.filledRows, 0);
    EXPECT_LT(image.filledRows, c.spec.height * 3 / 4);
    EXPECT_EQ(image.wholeRows, c.spec.progressive ? 0 : image.filledRows);
    const std::size_t rowBytes = std::size_t(image.width) * 4;
    const auto rowAt = [&](const Image& of, int y) { return of.pixels.begin() + std::ptrdiff_t(y * rowBytes); };
    EXPECT_TRUE(std::all_of(rowAt(image, image.filledRows), image.pixels.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << "the rows after the cut stay 0";
    // The rows of blocks before the one the cut came in are the file's own,
    // but for the last, whose colours are smoothed into the next one's.
    const int sure = std::max(0, image.filledRows - 2 * 16);
    EXPECT_GT(sure, 0);
    if (!c.spec.progressive) {
      EXPECT_TRUE(std::equal(rowAt(image, 0), rowAt(image, sure), rowAt(reference.value, 0)));
    }
    EXPECT_LE(DecodeText(image).size(), std::size_t(image.filledRows) * image.width * 3);
  }
}

// A later scan adds detail to rows the first one made: cut, it costs detail,
// never a row.
TEST(LoadImage, ArithmeticJpegCutInALaterScanKeepsEveryRow) {
  const hostile::JpegSpec spec{.width = 96, .height = 160, .progressive = true, .arithmetic = true};
  const Bytes whole = hostile::MakeJpeg(spec);
  const ScanData scan = FindScan(whole, 3);
  ASSERT_LT(scan.begin, scan.end);
  const Bytes cut = CutByMarker(whole, (scan.begin + scan.end) / 2);
  const Result<Image> reference = LoadImageMemory(whole.data(), whole.size());
  const Result<Image> loaded = LoadImageMemory(cut.data(), cut.size());
  ASSERT_TRUE(reference.ok());
  ASSERT_TRUE(loaded.ok());
  EXPECT_GE(loaded.value.filledRows, spec.height);
  for (std::size_t i = 0; i < loaded.value.pixels.size(); i += 4 * 37) {
    EXPECT_NEAR(loaded.value.pixels[i], reference.value.pixels[i], 60) << i;
  }
}

}  // namespace
}  // namespace codec
