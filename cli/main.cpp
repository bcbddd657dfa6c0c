// letterloom-cli: encodes a text file into a PNG and decodes such a PNG back, from a shell.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/codec_error.h"
#include "codec/encode_stream.h"
#include "codec/image_buffer.h"
#include "codec/image_loader.h"
#include "codec/png_writer.h"
#include "codec/stream_decoder.h"
#include "resources/version.h"
#include "sysio/files.h"
#include "sysio/io_status.h"
#include "sysio/output_file.h"
#include "sysio/process_io.h"
#include "sysio/signal_cleanup.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFile = 2;
constexpr int kExitTooLarge = 3;
constexpr char kProgram[] = "letterloom-cli";
constexpr char kStdio[] = "-";

constexpr char kPixelRules[] = "--pixel-rules";
constexpr char kEndOfOptions[] = "--";

// The most `decode -` reads from standard input. A pipe cannot be loaded
// as it arrives, so the picture is read whole first and loaded from
// memory; the bound is that of the pixel budget: 4 bytes a pixel of
// kMaxPicturePixels (256 MiB) and 16 MiB more. Any 8-bit RGBA PNG within the
// budget fits, even one stored without compression (its row filter bytes
// and its deflate and chunk framing come to well under 1 MiB), with room for
// metadata chunks; so does a 32-bit BMP, and a JPEG is far smaller. Only a
// 16-bit picture near the budget stored without compression is larger: it
// is refused, and loads when given as a file.
constexpr std::size_t kMaxStandardInputPicture = 4 * codec::kMaxPicturePixels + (std::size_t(16) << 20);

constexpr char kUsage[] =
    "usage: letterloom-cli encode INPUT OUTPUT\n"
    "       letterloom-cli decode [--pixel-rules] INPUT [OUTPUT]\n"
    "       letterloom-cli -h | --help | --version\n";

constexpr char kHelp[] =
    "\n"
    "  encode INPUT OUTPUT    writes the PNG holding the bytes of INPUT to OUTPUT\n"
    "                         (\"-\" as INPUT reads standard input)\n"
    "  decode [--pixel-rules] INPUT [OUTPUT]  writes the text held by the PNG\n"
    "                         INPUT to OUTPUT (\"-\" as INPUT reads standard\n"
    "                         input; standard output when OUTPUT is absent or\n"
    "                         \"-\")\n"
    "\n"
    "Options:\n"
    "  -h, --help             prints this text\n"
    "  --version              prints the program's name and version\n"
    "  --                     ends the options: a later argument that starts\n"
    "                         with \"-\" is a file name\n"
    "\n"
    "decode gives back exactly the bytes encode took, zero bytes included, by\n"
    "the length the picture records. A picture cut short or damaged before its\n"
    "text ends: the bytes that arrived are written, one line on standard error\n"
    "says how many of how many were read, and the exit status is 2. A picture\n"
    "that holds no Letterloom text: nothing is written, exit status 2, unless\n"
    "--pixel-rules is given: then it is read by the desktop program's pixel\n"
    "rules (the characters of its non-black pixels, zero bytes left out).\n"
    "\n"
    "An existing regular OUTPUT is replaced whole, keeping its mode; a link's\n"
    "target is written; a device or pipe (/dev/stdout too) is written into;\n"
    "a write-protected file or a folder is refused.\n"
    "\n"
    "Exit status: 0 done, 1 bad usage, 2 a file cannot be read, loaded or\n"
    "written, or a picture holds no whole Letterloom text, 3 the text is too\n"
    "large for the largest picture.\n";

int Fail(int code, const std::string& file, const std::string& cause) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), cause.c_str());
  return code;
}

// A usage error: what was wrong, then the usage lines.
int Usage(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, what.c_str(), kUsage);
  return kExitUsage;
}

// The one error line for a codec failure on `file`, with the system's
// cause when there is one (a file that cannot be opened or read).
int FailWith(codec::Error error, const std::string& file, const sysio::IoStatus& cause = {}) {
  std::string text = codec::ErrorText(error);
  if (!cause.ok()) text += ": " + cause.Text();
  if (error == codec::Error::TooLarge) {
    text = "text too large: at most " + std::to_string(codec::kMaxTextBytes) + " bytes fit in a picture";
  }
  return Fail(error == codec::Error::TooLarge ? kExitTooLarge : kExitFile, file, text);
}

int FailToWrite(const std::string& file, const sysio::IoStatus& cause) {
  return Fail(kExitFile, file, "cannot write: " + cause.Text());
}

// Writes the result by the rule of sysio::OutputFile: a regular file is
// replaced atomically, a device or pipe written into, a folder or a
// write-protected file refused.
int WriteOutput(const std::string& bytes, const std::string& output) {
  const bool standard = output == kStdio;
  const std::string name = standard ? "standard output" : output;
  sysio::OutputFile file = standard ? sysio::OutputFile::StandardOutput() : sysio::OutputFile(output);
  if (!file.status()) return FailToWrite(name, file.status());
  sysio::IoStatus written = file.Write(bytes);
  if (written) written = file.Commit();
  return written ? kExitOk : FailToWrite(name, written);
}

int Encode(const std::string& input, const std::string& output) {
  const bool standard = input == kStdio;
  const std::string inputName = standard ? "standard input" : input;
  sysio::IoStatus opened;
  std::FILE* file = standard ? stdin : sysio::OpenForReading(input, opened);
  if (file == nullptr) return FailWith(codec::Error::CannotOpen, inputName, opened);
  codec::PixelList pixels;
  const codec::TextRead read = codec::ReadStreamFrom(file, pixels);
  if (!standard) std::fclose(file);
  if (read.error != codec::Error::None) return FailWith(read.error, inputName, read.cause);
  const codec::Result<codec::Image> drawn = codec::DrawStreamImage(pixels, read.textBytes);
  if (!drawn.ok()) return FailWith(drawn.error, inputName);
  const codec::Result<std::string> png = codec::EncodePng(drawn.value);
  if (!png.ok()) return FailWith(png.error, output);
  return WriteOutput(png.value, output);
}

// How a picture without a Letterloom stream is taken.
enum class ForeignPictures { Refused, ByPixelRules };

// All of standard input, when it holds at most `maxBytes`: EFBIG, with no
// more than a piece over maxBytes read, when it holds more; ENOMEM when
// the memory for it cannot be had.
sysio::FileContent ReadStandardInput(std::size_t maxBytes) {
  sysio::FileContent content;
  const std::optional<std::uint64_t> size = sysio::RegularFileSize(stdin);
  if (size && *size > maxBytes) {
    content.status = sysio::IoStatus::Failure(EFBIG);
    return content;
  }
  try {
    if (size) content.bytes.reserve(static_cast<std::size_t>(*size));
    std::vector<char> piece(std::size_t(1) << 20);
    for (;;) {
      const std::size_t got = std::fread(piece.data(), 1, piece.size(), stdin);
      if (got > maxBytes - content.bytes.size()) {
        content.status = sysio::IoStatus::Failure(EFBIG);
        break;
      }
      content.bytes.append(piece.data(), got);
      if (got == piece.size()) continue;
      if (std::ferror(stdin)) content.status = sysio::IoStatus::Failure(errno);
      break;
    }
  } catch (const std::bad_alloc&) {
    content.status = sysio::IoStatus::Failure(ENOMEM);
  }
  if (!content.status) content.bytes = std::string();
  return content;
}

// The picture INPUT names, or standard input's ("-"), read whole first.
codec::Result<codec::Image> LoadInput(const std::string& input) {
  if (input != kStdio) return codec::LoadImageFile(input);
  const sysio::FileContent read = ReadStandardInput(kMaxStandardInputPicture);
  if (read.status.code() == ENOMEM) return codec::Result<codec::Image>::Failure(codec::Error::OutOfMemory);
  if (!read.status) return codec::Result<codec::Image>::Failure(codec::Error::CannotRead, read.status);
  // The bytes read go as the picture is returned, before its text is taken.
  return codec::LoadImageMemory(read.bytes.data(), read.bytes.size());
}

int Decode(const std::string& input, const std::string& output, ForeignPictures foreign) {
  const std::string inputName = input == kStdio ? "standard input" : input;
  codec::Result<codec::Image> loaded = LoadInput(input);
  if (loaded.error == codec::Error::CannotRead && loaded.cause.code() == EFBIG) {
    return Fail(kExitFile, inputName,
                "picture too large: over " + std::to_string(kMaxStandardInputPicture) +
                    " bytes, the most read from standard input (give it as a file)");
  }
  if (loaded.error == codec::Error::TooLarge) {  // the picture, not a text, is over the limits
    return Fail(kExitFile, inputName, "picture too large: over " + std::to_string(codec::kMaxPicturePixels) +
                                          " pixels or a side over " + std::to_string(codec::kMaxImageSide));
  }
  if (!loaded.ok()) return FailWith(loaded.error, inputName, loaded.cause);
  // The picture's memory goes as its text takes its own.
  const codec::DecodedStream decoded = codec::DecodeStream(std::move(loaded.value));
  if (decoded.kind == codec::StreamKind::Foreign && foreign == ForeignPictures::Refused) {
    return Fail(kExitFile, inputName,
                std::string("holds no Letterloom text (decode ") + kPixelRules +
                    " reads its pixels as characters)");
  }
  // What arrived of a cut-short text is still written, then the shortfall is told.
  const int written = WriteOutput(decoded.bytes, output);
  if (written != kExitOk || !decoded.cutShort) return written;
  return Fail(kExitFile, inputName, "text cut short: " + std::to_string(decoded.bytes.size()) + " of " +
                                    std::to_string(decoded.expectedBytes) + " bytes read");
}

enum class Request { Help, Version, Encode, Decode, BadUsage };

// What the arguments ask for. Options may stand anywhere before "--"; the
// first of -h, --help, --version or an unknown option decides.
struct CommandLine {
  Request request = Request::BadUsage;
  std::vector<std::string> operands;  // the command and its files
  bool pixelRules = false;
  std::string error;  // for BadUsage: what was wrong
};

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool options = true, decided = false;
  for (const std::string& arg : args) {
    if (options && arg == kEndOfOptions) {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (arg == kPixelRules) {
        line.pixelRules = true;
      } else if (!decided) {
        decided = true;
        line.request = arg == "-h" || arg == "--help" ? Request::Help
                       : arg == "--version"          ? Request::Version
                                                     : Request::BadUsage;
        if (line.request == Request::BadUsage) line.error = "unknown option '" + arg + "'";
      }
    } else {
      line.operands.push_back(arg);
    }
  }
  if (decided) return line;
  const std::vector<std::string>& operands = line.operands;
  if (operands.empty()) {
    line.error = "missing command (encode or decode)";
  } else if (operands[0] != "encode" && operands[0] != "decode") {
    line.error = "unknown command '" + operands[0] + "'";
  } else if (operands.size() < 2) {
    line.error = "missing INPUT";
  } else if (operands[0] == "encode" && operands.size() < 3) {
    line.error = "missing OUTPUT";
  } else if (operands.size() > 3) {
    line.error = "extra operand '" + operands[3] + "'";
  } else if (operands[0] == "encode" && line.pixelRules) {
    line.error = std::string(kPixelRules) + " is an option of decode only";
  } else {
    line.request = operands[0] == "encode" ? Request::Encode : Request::Decode;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // A temporary output file never outlives an INT, TERM or HUP.
  sysio::RemoveTemporaryFilesOnSignals();
  // Texts and pictures pass through the standard streams byte for byte.
  if (!sysio::UseBinaryStandardStreams()) {
    return Fail(kExitFile, "standard input and output", "cannot be switched to binary mode");
  }
  const CommandLine line = ParseCommandLine(sysio::ProgramArguments(argc, argv));
  switch (line.request) {
    case Request::Help: return WriteOutput(std::string(kUsage) + kHelp, kStdio);
    case Request::Version: return WriteOutput(std::string(kProgram) + " " + resources::kVersionText + "\n", kStdio);
    case Request::Encode: return Encode(line.operands[1], line.operands[2]);
    case Request::Decode:
      return Decode(line.operands[1], line.operands.size() == 3 ? line.operands[2] : kStdio,
                    line.pixelRules ? ForeignPictures::ByPixelRules : ForeignPictures::Refused);
    case Request::BadUsage: break;
  }
  return Usage(line.error);
}
