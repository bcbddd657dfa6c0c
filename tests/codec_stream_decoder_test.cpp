// Text -> PNG -> text round trips, and the decoder's rules on images made by hand.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "codec/encode_stream.h"
#include "codec/image_loader.h"
#include "codec/png_writer.h"
#include "codec/stream_decoder.h"
#include "support/codec_fixtures.h"

namespace codec {
namespace {

// Loads the PNG bytes the encoder made of a text.
Image LoadPng(const codec_fixtures::Bytes& png) {
  // The loader must accept the bytes; on failure the default image in the result is still returned
  // and later checks fail.
  Result<Image> loaded = LoadImageMemory(png.data(), png.size());
  EXPECT_TRUE(loaded.ok());
  return std::move(loaded.value);
}

// Encodes `text` to PNG bytes and reads them back by the stream's length.
DecodedStream RoundTrip(const std::string& text, ImageSize* drawnSize = nullptr) {
  // The text goes through the real PNG bytes and the loader, so a round trip also covers the PNG
  // writer and reader.
  const Image image = LoadPng(codec_fixtures::StreamPng(text));
  if (drawnSize != nullptr) *drawnSize = {image.width, image.height};
  return DecodeStream(image);
}

// `bytes` bytes of noise with runs of zero bytes in it, the same on every run.
std::string BinaryBytes(std::size_t bytes) {
  std::string out(bytes, '\0');
  // A fixed seed, so every call with the same size returns the same bytes.
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < bytes; ++i) {
    // A linear congruential step; each noise byte is the low 8 bits of state >> 16.
    state = state * 1103515245u + 12345u;
    // Runs are numbered i / 97: run 0 (bytes 0 to 96) and run 5 (bytes 485 to 581) keep their
    // zeros.
    if ((i / 97) % 5 != 0) out[i] = static_cast<char>(state >> 16);  // every fifth run of 97 is zeros
  }
  return out;
}

TEST(RoundTrip, EveryTextComesBackExactlyZeroBytesIncluded) {
  std::vector<std::string> texts;
  // Prefixes of 0 to 9 bytes, the first of them the empty text.
  for (std::size_t n = 0; n <= 9; ++n) texts.push_back(std::string("Letterloom").substr(0, n));
  texts.push_back("line one\r\nline two\r\n");
  texts.push_back("abcd[<#]efgh[<#]");  // the marker inside the text, at pixel boundaries
  texts.push_back("ab[<#]cd");
  texts.push_back("[<#]");
  texts.push_back(std::string("a\0b\0\0c", 6));
  texts.push_back(std::string("abcd\0\0\0Xefgh", 12));  // a pixel whose R, G, B are 0
  texts.push_back(std::string(9, '\0'));
  texts.push_back(std::string("\xFF\xFEH\0i\0\r\0\n\0", 10));  // UTF-16LE with its BOM
  // 4 positions x 128 bytes gives 512 pixels, 2048 bytes.
  std::string high;  // every byte 128..255 in each of the four positions of a pixel
  for (int position = 0; position < 4; ++position) {
    for (int byte = 128; byte < 256; ++byte) {
      std::string group = "wxyz";
      group[position] = static_cast<char>(byte);
      high += group;
    }
  }
  texts.push_back(high);
  // 70001 is not a multiple of 4, so the last pixel is only partly filled.
  texts.push_back(BinaryBytes(70'001));
  for (const std::string& text : texts) {
    const DecodedStream decoded = RoundTrip(text);
    // The size is streamed as the failure message so a failing text can be told apart without
    // printing binary bytes.
    EXPECT_EQ(decoded.kind, StreamKind::Letterloom) << text.size();
    EXPECT_FALSE(decoded.cutShort) << text.size();
    EXPECT_EQ(decoded.expectedBytes, text.size());
    EXPECT_TRUE(decoded.bytes == text) << text.size();
  }
}

TEST(RoundTrip, ThePixelRulesLeaveZeroBytesOut) {
  // Here the pixel holding three zero bytes and an X loses its X too, while the pixel holding a
  // zero byte and an i keeps i and loses only its zero bytes.
  const Image image = LoadPng(codec_fixtures::StreamPng(std::string("abcd\0\0\0Xefgh\0i", 14)));
  // A pixel whose R, G and B are zero contributes nothing, its alpha included.
  EXPECT_EQ(DecodeText(image), "abcdefghi");
}

TEST(RoundTrip, FullestTextOfABandKeepsItsSize) {
  // 31144 bytes still fit a 160 x 50 image; one byte more needs 320 x 50.
  for (std::uint64_t n : {31'144u, 31'145u}) {
    std::string text(n, 'q');
    // A byte that differs from the filler shows that the very last byte is read and not dropped.
    text.back() = 'Z';  // the last pixel of the image (or of the stream) is read
    ImageSize size;
    EXPECT_EQ(RoundTrip(text, &size).bytes, text);
    EXPECT_EQ(size, n == 31'144u ? (ImageSize{160, 50}) : (ImageSize{320, 50}));
  }
}

TEST(RoundTrip, TwoDecodesInOneRunGiveTheSameResult) {
  // A long decode before a short one: the second must not pick up anything left by the first.
  EXPECT_EQ(RoundTrip(std::string(5000, 'L')).bytes, std::string(5000, 'L'));
  EXPECT_EQ(RoundTrip("short").bytes, "short");
}

// A real picture cut or damaged: the bytes of the rows that arrived whole
// come back, exactly, and the stream says it is short.
TEST(DecodeStream, CutOrDamagedPictureGivesWhatArrivedAndSaysSo) {
  const std::string text = BinaryBytes(300'000);  // 640 x 400: many rows, many IDAT chunks
  const codec_fixtures::Bytes png = codec_fixtures::StreamPng(text);
  const std::vector<std::size_t> chunks = codec_fixtures::ChunkOffsets(png, "IDAT");
  ASSERT_GE(chunks.size(), 8u);
  // Keeps the leading share of the file, rounded down: share 0.5 of N bytes keeps N / 2.
  const auto cut = [&](double share) {
    return codec_fixtures::Bytes(png.begin(), png.begin() + std::ptrdiff_t(double(png.size()) * share));
  };
  // Each call damages a fresh copy, so the cases do not affect one another.
  const auto damaged = [&](std::size_t chunk) {
    codec_fixtures::Bytes bytes = png;
    codec_fixtures::DamageChunk(bytes, chunks[chunk]);
    return bytes;
  };
  struct Case {
    const char* name;
    codec_fixtures::Bytes bytes;
    bool cutShort;
  };
  const std::vector<Case> cases{
      {"cut at a tenth", cut(0.1), true},
      {"cut at half", cut(0.5), true},
      {"cut at nine tenths", cut(0.9), true},
      {"cut in the IEND chunk's CRC: every IDAT byte arrived",
       codec_fixtures::Bytes(png.begin(), png.end() - 2), false},
      {"an IDAT chunk's CRC wrong mid-way", damaged(chunks.size() / 2), true},
      {"the last IDAT chunk's CRC wrong", damaged(chunks.size() - 1), true},
  };
  // The cut cases are listed by growing share, so each must yield strictly more than the one
  // before.
  std::size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = LoadPng(c.bytes);
    const DecodedStream decoded = DecodeStream(image);
    EXPECT_EQ(decoded.kind, StreamKind::Letterloom);
    EXPECT_EQ(decoded.cutShort, c.cutShort);
    EXPECT_EQ(decoded.expectedBytes, text.size());
    // The decoded bytes must be a prefix of the text, whatever their length.
    EXPECT_TRUE(text.compare(0, decoded.bytes.size(), decoded.bytes) == 0) << "not the text's start";
    if (!c.cutShort) {
      EXPECT_EQ(decoded.bytes.size(), text.size());
      continue;
    }
    // Everything the whole rows hold after the header, nothing more.
    const std::size_t rowsData = std::size_t(image.wholeRows - 1) * std::size_t(image.width - 1) * 4;
    EXPECT_EQ(decoded.bytes.size(), rowsData - kHeaderBytes);
    EXPECT_GT(decoded.bytes.size(), 0u);
    if (std::string_view(c.name).starts_with("cut at")) {
      EXPECT_GT(decoded.bytes.size(), before) << "a later cut gives more";
      before = decoded.bytes.size();
    }
  }
}

// An image of `width` x `height` and `depth` whose stream positions hold
// `stream` (channel bytes as given) and whose other pixels are all 0; the
// loader delivered `wholeRows` rows whole.
Image StreamImage(int width, int height, int depth, const std::vector<ColourValue>& stream,
                  int wholeRows = kMaxImageSide) {
  Image image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.wholeRows = wholeRows;
  // All pixels start at zero, so positions outside the stream and unused channels read as 0.
  image.pixels.assign(ImageBytes(width, height), 0);
  for (std::size_t j = 0; j < stream.size(); ++j) {
    // StreamPosition maps the j-th stream pixel to its place in the image.
    const PixelPosition at = StreamPosition(j, width);
    std::uint8_t* p = image.pixels.data() + (std::size_t(at.y) * width + at.x) * 4;
    // Byte c of the value, lowest first, goes to channel c of the pixel.
    for (int c = 0; c < 4; ++c) p[c] = std::uint8_t(stream[j] >> (8 * c));
    // A 24-bit image has no alpha, so the fourth byte is cleared whatever the value held.
    if (depth == 24) p[3] = 0;
  }
  return image;
}

// A hand-made image as the tests of the pixel rules use it.
class HandMadeImage {
 public:
  HandMadeImage(int width, int height, int depth, const std::vector<ColourValue>& stream)
      : m_image(StreamImage(width, height, depth, stream)) {}
  std::string Decode() const { return DecodeText(m_image); }

 private:
  Image m_image;
};

// Packs four characters into one pixel's channels in order; field must hold at least four
// characters from this point.
ColourValue Chars(const char* four) { return PackRgba(four[0], four[1], four[2], four[3]); }

// The four header pixels of a 16-character field, the marker, then `data`.
std::vector<ColourValue> Header(const char* field, const std::vector<ColourValue>& data = {}) {
  std::vector<ColourValue> stream;
  for (int k = 0; k < 16; k += 4) stream.push_back(Chars(field + k));
  stream.push_back(StreamMarker);
  stream.insert(stream.end(), data.begin(), data.end());
  return stream;
}

TEST(DecodeStream, TheHeaderDecidesAndItsLengthCounts) {
  struct Case {
    const char* name;
    Image image;
    StreamKind kind;
    std::string bytes;       // Letterloom; a Foreign image gives DecodeText of it
    std::uint64_t expected;  // Letterloom: the header's length
    bool cutShort;
  };
  const ColourValue m = StreamMarker;
  const std::vector<ColourValue> letters{Chars("abcd"), Chars("efgh"), Chars("ijkl"), Chars("mnop"),
                                         Chars("qrst"), Chars("uvwx"), Chars("yzAB"), Chars("CDEF")};
  const std::string letterBytes = "abcdefghijklmnopqrstuvwxyzABCDEF";
  // A 10 x 3 image holds 18 stream pixels: 13 data pixels, the last 5 black.
  const std::string smallImageBytes = letterBytes + std::string(5 * 4, '\0');
  // Each case's header length is the one DecodeStream must report; Foreign cases are instead
  // compared with DecodeText of the same image.
  const std::vector<Case> cases{
      {"only the last 12 digits count", StreamImage(20, 3, 32, Header("1234000000000003", {Chars("abcd")})),
       StreamKind::Letterloom, "abc", 3, false},
      {"a marker in the data is data", StreamImage(20, 3, 32, Header("0000000000000008", {m, Chars("abcd")})),
       StreamKind::Letterloom, "[<#]abcd", 8, false},
      {"zero bytes and black pixels are data",
       StreamImage(20, 3, 32,
                   Header("0000000000000009", {PackRgba(0, 0, 0, 0), Chars("ab\0\0"), Chars("c\0\0")})),
       StreamKind::Letterloom, std::string("\0\0\0\0ab\0\0c", 9), 9, false},
      {"width 2: one stream pixel a row",
       StreamImage(2, 9, 32, Header("0000000000000006", {Chars("abcd"), Chars("ef\0\0")})),
       StreamKind::Letterloom, "abcdef", 6, false},
      {"an image too small for its length", StreamImage(10, 3, 32, Header("0000000000001000", letters)),
       StreamKind::Letterloom, smallImageBytes, 1000, true},
      {"a length beyond 32 bits", StreamImage(10, 3, 32, Header("0000999999999999", letters)),
       StreamKind::Letterloom, smallImageBytes, 999'999'999'999, true},
      // 3 stream pixels a row: rows 1 to 3, which arrived, hold 4 data pixels.
      {"rows that did not arrive whole are not read",
       StreamImage(4, 9, 32, Header("0000000000000032", letters), 4), StreamKind::Letterloom,
       letterBytes.substr(0, 16), 32, true},
      {"the header in a row that did not arrive whole",
       StreamImage(4, 9, 32, Header("0000000000000032", letters), 2), StreamKind::Foreign, "", 0, false},
      {"hexadecimal length", StreamImage(20, 3, 32, Header("$00000000000000A", letters)), StreamKind::Foreign,
       "", 0, false},
      {"a sign", StreamImage(20, 3, 32, Header("-000000000000008", letters)), StreamKind::Foreign, "", 0,
       false},
      {"a blank", StreamImage(20, 3, 32, Header(" 000000000000008", letters)), StreamKind::Foreign, "", 0,
       false},
      {"no marker after the digits",
       StreamImage(20, 3, 32, {Chars("0000"), Chars("0000"), Chars("0000"), Chars("0008"), Chars("abcd"), m,
                               Chars("efgh")}),
       StreamKind::Foreign, "", 0, false},
      {"24 bits: alpha reads as 0", StreamImage(20, 3, 24, Header("0000000000000008", letters)),
       StreamKind::Foreign, "", 0, false},
      {"too small for a header", StreamImage(3, 3, 32, {Chars("0000"), Chars("0000"), Chars("0000")}),
       StreamKind::Foreign, "", 0, false},
      {"a picture of anything", StreamImage(9, 9, 32, letters), StreamKind::Foreign, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedStream decoded = DecodeStream(c.image);
    EXPECT_EQ(decoded.kind, c.kind);
    EXPECT_EQ(decoded.cutShort, c.cutShort);
    if (c.kind == StreamKind::Foreign) {
      EXPECT_EQ(decoded.bytes, DecodeText(c.image));
      continue;
    }
    EXPECT_EQ(decoded.expectedBytes, c.expected);
    EXPECT_EQ(decoded.bytes, c.bytes);
  }
  // An icon: its pixels are not decoded, so nothing is read.
  Image icon = StreamImage(20, 3, 32, Header("0000000000000004", {Chars("abcd")}));
  icon.pixelsDecoded = false;
  const DecodedStream fromIcon = DecodeStream(icon);
  EXPECT_EQ(fromIcon.kind, StreamKind::Foreign);
  EXPECT_EQ(fromIcon.bytes, "");
}

TEST(DecodeText, RulesOnHandMadeImages) {
  struct Case {
    const char* name;
    int width, height, depth;
    std::vector<ColourValue> stream;
    std::string expected;
  };
  const ColourValue m = StreamMarker;
  const std::vector<Case> cases{
      {"no marker: read to the end", 4, 3, 32, {Chars("abcd"), Chars("ef\0g"), Chars("hijk")},
       "abcdefghijk"},
      {"24 bits: three characters a pixel", 4, 3, 24, {Chars("abcd"), Chars("efgh")}, "abcefg"},
      {"width 1: nothing visited", 1, 9, 32, {}, ""},
      {"only the last 12 digits count", 20, 3, 32,
       {Chars("1234"), Chars("0000"), Chars("0000"), Chars("0003"), m, Chars("xyz\0"),
        Chars("more")},
       "xyz"},
      {"marker first: L = 0 ends at once", 20, 3, 32, {m, Chars("abcd")}, ""},
      {"hexadecimal length", 20, 3, 32,
       {Chars("$000"), Chars("0000"), Chars("000A"), m, Chars("abcd"), Chars("efgh"),
        Chars("ijkl"), Chars("mnop")},
       "abcdefghijkl"},
      {"negative length: read to the end", 20, 3, 32,
       {Chars("-000"), Chars("0000"), Chars("0099"), m, Chars("abcd"), Chars("efgh")},
       "abcdefgh"},
      {"StopCount wraps at 32 bits", 20, 3, 32,
       {Chars("0042"), Chars("9496"), Chars("7304"), m, Chars("abcd"), Chars("efgh"),
        Chars("ijkl")},
       "abcdefgh"},
      {"a later marker is text", 20, 3, 32,
       {Chars("0000"), Chars("0000"), Chars("0000"), Chars("0008"), m, m, Chars("abcd"),
        Chars("efgh")},
       "[<#]abcd"},
      {"stream longer than the image: ends with the last pixel", 3, 3, 32,
       {Chars("0000"), Chars("0000"), Chars("0000"), Chars("0099")}, "0000000000000099"},
  };
  for (const Case& c : cases) {
    HandMadeImage image(c.width, c.height, c.depth, c.stream);
    EXPECT_EQ(image.Decode(), c.expected) << c.name;
  }
}

TEST(DecodeText, NothingFromAnEmptyImageOrOneWhosePixelsWereNotDecoded) {
  // A default image has no pixels, so the result is empty.
  EXPECT_EQ(DecodeText(Image{}), "");
  Result<Image> made = MakeOpaqueImage(8, 8);
  ASSERT_TRUE(made.ok());
  Image icon = std::move(made.value);
  // The image is fully opaque black; only the pixelsDecoded flag keeps its pixels from being read.
  icon.pixelsDecoded = false;
  EXPECT_EQ(DecodeText(icon), "");
}

TEST(EncodeStream, SourcesTooLargeAreRefusedAndNoImageIsMade) {
  fake::TempDir dir;
  PixelList pixels;
  // A missing file and a folder are both CannotOpen; the cause keeps the system's errno.
  const TextRead absent = ReadStreamSource(dir.File("absent.txt"), pixels);
  EXPECT_EQ(absent.error, Error::CannotOpen);
  EXPECT_EQ(absent.cause.code(), ENOENT);
  const TextRead folder = ReadStreamSource(dir.Root().string(), pixels);
  EXPECT_EQ(folder.error, Error::CannotOpen);
  EXPECT_EQ(folder.cause.code(), EISDIR);
  // One byte beyond kMaxTextBytes is refused, from a file and from memory alike.
  const std::string big(kMaxTextBytes + 1, 'x');
  fake::WriteWholeFile(dir.File("big.txt"), big);
  EXPECT_EQ(ReadStreamSource(dir.File("big.txt"), pixels).error, Error::TooLarge);
  EXPECT_EQ(ReadStreamBytes(big, pixels).error, Error::TooLarge);
  EXPECT_EQ(DrawStreamImage(pixels, 5'242'860).error, Error::TooLarge);

  // After these failures a good read must still succeed with the same PixelList.
  fake::WriteWholeFile(dir.File("hi.txt"), "Hi!");
  const TextRead read = ReadStreamSource(dir.File("hi.txt"), pixels);
  EXPECT_EQ(read.error, Error::None);
  // 23 stream bytes for a 3-byte text.
  EXPECT_EQ(read.streamByteCount, 23u);
  // Reading the file gives the same pixels as building the stream from its bytes in memory.
  EXPECT_EQ(pixels, BuildStream(std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>("Hi!"), 3)));
}

}  // namespace
}  // namespace codec
