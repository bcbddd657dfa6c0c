// Makes the JPEG files the tests, benchmarks and fuzz seeds read: one maker over libjpeg, and the pattern it draws.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace jpeg_fixture {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The colour MakeJpeg gives pixel (x, y), channel c (0 red, 1 green, 2 blue), when it draws
// its pattern: every channel changes along the rows and the columns, so a misplaced row,
// column or channel shows.
inline std::uint8_t JpegPattern(std::uint64_t x, std::uint64_t y, int c) {
  if (c == 0) return static_cast<std::uint8_t>(60 + (x * 7 + y) % 150);
  if (c == 1) return static_cast<std::uint8_t>(60 + (y * 5) % 150);
  return static_cast<std::uint8_t>(90 + (x + y * 3) % 120);
}

// What MakeJpeg makes: width x height of 3 components in JpegPattern, or all of `solid`
// when given; the colour planes halved both ways (4:2:0) unless `fullColour`;
// arithmetic-coded instead of Huffman-coded when `arithmetic`, with a restart marker every
// `restartRows` rows of blocks when that is not 0.
struct JpegSpec {
  int width = 64;
  int height = 64;
  bool progressive = false;
  bool fullColour = false;
  int quality = 90;
  bool arithmetic = false;
  int restartRows = 0;
  std::optional<Rgb> solid = std::nullopt;
};

inline Bytes MakeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(spec.width);
  info.image_height = static_cast<JDIMENSION>(spec.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, spec.quality, TRUE);
  if (spec.fullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  if (spec.progressive) jpeg_simple_progression(&info);
  info.arith_code = spec.arithmetic ? TRUE : FALSE;
  info.restart_in_rows = spec.restartRows;
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t(spec.width) * 3);
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (int x = 0; x < spec.width; ++x) {
      std::uint8_t* p = &row[std::size_t(x) * 3];
      if (spec.solid) {
        p[0] = spec.solid->r, p[1] = spec.solid->g, p[2] = spec.solid->b;
      } else {
        for (int c = 0; c < 3; ++c) p[c] = JpegPattern(std::uint64_t(x), y, c);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace jpeg_fixture
