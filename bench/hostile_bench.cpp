// Writes the hostile pictures of the security review at full size and times loading and decoding each.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "codec/image_loader.h"
#include "codec/stream_decoder.h"
#include "tests/support/hostile_pictures.h"

namespace {

// One test picture: the file name it is written under in the folder, the line printed before it is
// measured, and a captureless function that builds its bytes, which lets the lambdas below convert
// to the plain function pointer.
struct Picture {
  const char* file;
  const char* what;
  hostile::Bytes (*make)();
};

// Square claims only: both claimed sides take the same value over a 64 x 64, quality 50 picture.
hostile::Bytes JpegClaim(std::uint16_t side) {
  return hostile::JpegClaim({.width = 64, .height = 64, .quality = 50}, side, side);
}

// Pictures are made, written and measured in this order, one at a time, so the parent holds only
// one picture's bytes at once.
const std::vector<Picture> kPictures{
    {"jpeg_claim_32767.jpg", "JPEG: SOF claims 32767 x 32767 over 64 x 64 scan data",
     [] { return JpegClaim(32767); }},
    {"jpeg_claim_8000.jpg", "JPEG: SOF claims 8000 x 8000 over 64 x 64 scan data",
     [] { return JpegClaim(8000); }},
    {"ztxt_flood.png", "PNG: 999 zTXt chunks of 7.6 MB each",
     [] { return hostile::TextFloodPng(999, 7'600'000); }},
    {"flood_32767.png", "PNG: 32767 x 32767 RGBA 'A'",
     [] { return hostile::FloodPng(32767, 32767, 'A', 32767); }},
    {"flood_16384.png", "PNG: 16384 x 16384 RGBA 'A'",
     [] { return hostile::FloodPng(16384, 16384, 'A', 16384); }},
    {"bmp_claim.bmp", "BMP: 74 bytes claiming 32018 x 24608",
     [] { return hostile::BmpClaim(32018, 24608, 24, 20); }},
    {"arithmetic_claim_6144.jpg", "JPEG: arithmetic-coded, SOF claims 6144 x 6144 over 16 x 16 scan data",
     [] { return hostile::JpegClaim({.width = 16, .height = 16, .quality = 10, .arithmetic = true}, 6144, 6144); }},
    {"full_text_8192.png", "PNG: 8192 x 8192 RGBA 'A', read by the pixel rules",
     [] { return hostile::FullTextPng(8192, 8192, 'A', false); }},
    {"full_letterloom_8192.png", "PNG: 8192 x 8192 RGBA 'A' behind a Letterloom header for all of it",
     [] { return hostile::FullTextPng(8192, 8192, 'A', true); }},
    {"progressive_444_8192.jpg", "JPEG: progressive 4:4:4, 8192 x 8192",
     [] { return hostile::MakeJpeg({.width = 8192, .height = 8192, .progressive = true, .fullColour = true}); }},
};

bool WriteFile(const std::string& path, const hostile::Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked as well as fwrite, since buffered bytes may fail only when flushed at close;
  // the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}

// Loads and decodes the file in a child process, so that its peak memory
// is the child's own; prints the outcome, the time and the peak.
void Measure(const Picture& picture, const std::string& path) {
  // The clock starts before fork, so the time includes making the child and waiting for it.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    codec::Result<codec::Image> loaded = codec::LoadImageFile(path);
    if (!loaded.ok()) {
      std::printf("  refused: %s\n", codec::ErrorText(loaded.error));
    } else {
      // The size is read before the move, because the decode consumes the image.
      const int width = loaded.value.width, height = loaded.value.height;
      // As the programs decode: the picture is consumed by the decode.
      const codec::DecodedStream decoded = codec::DecodeStream(std::move(loaded.value));
      std::printf("  loaded %d x %d, text of %zu bytes\n", width, height, decoded.bytes.size());
    }
    // _exit skips stdio's flush at exit, so without this the child's line would be lost whenever
    // stdout is a pipe or file.
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the resources of this child alone; on Linux ru_maxrss is in KiB, hence the
  // division by 1024 for MiB.
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("  %.2f s, peak %.1f MiB (%s)\n", seconds, usage.ru_maxrss / 1024.0, picture.file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder for the pictures>\n", argv[0]);
    // Exit code 2 means wrong usage; 1 means a picture could not be written.
    return 2;
  }
  for (const Picture& picture : kPictures) {
    const std::string path = std::string(argv[1]) + "/" + picture.file;
    const hostile::Bytes bytes = picture.make();
    if (!WriteFile(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s (%zu bytes)\n", picture.what, bytes.size());
    // Flushed before fork, or the child would inherit the unwritten buffer and print this line a
    // second time.
    std::fflush(stdout);
    Measure(picture, path);
  }
  return 0;
}
