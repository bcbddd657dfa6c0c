// Reads a JPEG through libjpeg into a 24-bit image.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "codec/image_decoders.h"

namespace codec {

namespace {

constexpr std::uint8_t kJpegStart0 = 0xFF;
constexpr std::uint8_t kJpegStart1 = 0xD8;
constexpr int kRgbComponents = 3;
// libjpeg's own working memory. A picture of several scans (a progressive
// one) keeps all its coefficients while its rows are made: 64 of 2 bytes
// for each 8 x 8 block of a colour plane, 2 bytes a pixel a plane. At most
// three planes reach us (a fourth, CMYK, makes no RGB picture), each at
// most the picture's size (4:4:4) padded to whole blocks of the largest
// sampling, 4 blocks (32 pixels) each way. For W x H within the budget that
// is at most 3 x 2 x (W + 32) x (H + 32) bytes, which is largest for the
// longest sides (32767 x 2048): 6 x (2^26 + 32 x 34815 + 1024) = 390 MiB.
// 16 MiB more cover the decoder's tables and row buffers. Only what a
// picture's size needs is ever taken, and only the rows its data reaches
// are touched; beyond the cap (a size no budget picture has) the decode
// fails as out of memory instead of growing.
constexpr long kMaxCoefficientPlanes = 3;
constexpr long kCoefficientBytes = 2;
constexpr long kMaxBlockPadding = 32;
constexpr long kMaxSideSum = kMaxImageSide + long(kMaxPicturePixels / kMaxImageSide);
constexpr long kMaxDecoderMemory =
    kMaxCoefficientPlanes * kCoefficientBytes *
        (long(kMaxPicturePixels) + kMaxBlockPadding * kMaxSideSum + kMaxBlockPadding * kMaxBlockPadding) +
    (16L << 20);
// Scans a picture may have: common encoders write up to about a dozen.
// Each scan walks every block of the picture even when its data is a few
// bytes, so a file of thousands of empty scans would cost that many walks.
constexpr int kMaxScans = 64;

// libjpeg's errors leave by longjmp to `jump`; its messages go nowhere.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool dataEnded;   // libjpeg warned that the data ran out, hit a marker or broke
  int failure;      // the message code of the error that ended the decode
};

constexpr std::size_t kFileInputPiece = 4096;

// A file reaches libjpeg through the ByteSource, so that a read that fails
// keeps its cause as every other loader's does.
struct FileInput {
  jpeg_source_mgr manager;  // first: libjpeg's pointer to it points to the whole
  ByteSource* source;
  bool started;
  JOCTET buffer[kFileInputPiece];
};

// The decoder's state between its steps; a plain struct (see ReadPng).
struct JpegReader {
  jpeg_decompress_struct info;
  JpegError error;
  FileInput input;
  bool created = false;
  JDIMENSION rowsCopied = 0;  // rows of the image that hold decoded pixels
  // Rows made of the file's data: fewer than the height when an
  // arithmetic-coded scan reached a marker before its last row.
  JDIMENSION dataRows = 0;
};

void StartInput(j_decompress_ptr) {}
void EndInput(j_decompress_ptr) {}

// As libjpeg's own file reader: data that ends after its start gives the
// warning that ends the rows, then an end-of-image marker.
boolean FillInput(j_decompress_ptr info) {
  auto* input = reinterpret_cast<FileInput*>(info->src);
  std::size_t got = ReadBytes(*input->source, input->buffer, sizeof input->buffer);
  if (got == 0) {
    if (!input->started) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    input->buffer[0] = 0xFF;
    input->buffer[1] = JPEG_EOI;
    got = 2;
  }
  input->started = true;
  input->manager.next_input_byte = input->buffer;
  input->manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* manager = info->src;
  while (count > 0 && count > static_cast<long>(manager->bytes_in_buffer)) {
    count -= static_cast<long>(manager->bytes_in_buffer);
    manager->bytes_in_buffer = 0;
    FillInput(info);
  }
  if (count <= 0) return;
  manager->next_input_byte += count;
  manager->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void ReadFromFile(JpegReader& reader, ByteSource& source) {
  FileInput& input = reader.input;
  input.source = &source;
  input.started = false;
  input.manager.init_source = StartInput;
  input.manager.fill_input_buffer = FillInput;
  input.manager.skip_input_data = SkipInput;
  input.manager.resync_to_restart = jpeg_resync_to_restart;
  input.manager.term_source = EndInput;
  input.manager.bytes_in_buffer = 0;
  input.manager.next_input_byte = nullptr;
  reader.info.src = &input.manager;
}

[[noreturn]] void ErrorExit(j_common_ptr common) {
  auto* error = reinterpret_cast<JpegError*>(common->err);
  error->failure = error->manager.msg_code;
  std::longjmp(error->jump, 1);
}
void QuietMessage(j_common_ptr) {}
// Warnings are not shown; those that say the data ran out (libjpeg then
// makes up the rest of the picture), hit a marker in the middle of a
// Huffman-coded scan (it pads the scan with nothing) or gave an arithmetic
// code no picture has (it leaves the rest of the scan empty) are noted, so
// that the decode ends there and keeps what arrived instead of making up
// every remaining row.
void NoteEmit(j_common_ptr common, int level) {
  auto* error = reinterpret_cast<JpegError*>(common->err);
  const int code = error->manager.msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_ARITH_BAD_CODE)) {
    error->dataEnded = true;
  }
}

// Rows of the output that one row of blocks (an iMCU row) makes.
JDIMENSION RowsPerBlockRow(const jpeg_decompress_struct& info) {
  return JDIMENSION(info.max_v_samp_factor) * JDIMENSION(info.min_DCT_scaled_size);
}

// An arithmetic-coded scan that reaches a marker gives no warning: the
// standard lets an encoder leave out a scan's last bytes when they are 0,
// so the decoder reads zero bits from the marker on and makes every block
// still to come of them. A scan cut by a marker thus comes out whole, made
// up past the cut (a file of a few hundred bytes could make a picture of
// 37 million pixels). The row of blocks in which the decoder reached the marker is the
// last that holds the file's data, and the rows after it are left out, as
// for every other cut. A proper end reaches the marker in the scan's last
// row of blocks; a restart marker where restarts are due is no end. A scan
// whose last rows are one flat colour to the end, whose bytes the encoder
// may leave out, cannot be told from a cut one and loses them likewise.
void NoteArithmeticEnd(JpegReader& reader) {
  const jpeg_decompress_struct& info = reader.info;
  if (!info.arith_code || info.unread_marker == 0) return;
  if (info.input_iMCU_row >= info.total_iMCU_rows) return;
  const bool restart = info.unread_marker >= JPEG_RST0 && info.unread_marker <= JPEG_RST0 + 7;
  if (restart && info.restart_interval != 0) return;
  const JDIMENSION rows = info.input_iMCU_row * RowsPerBlockRow(info);
  if (rows < reader.dataRows) reader.dataRows = rows;
}

bool OutOfMemory(const JpegReader& reader) {
  return reader.error.failure == JERR_OUT_OF_MEMORY ||
         reader.error.failure == JERR_NO_BACKING_STORE;
}

bool StartsAsJpeg(ByteSource& source) {
  std::uint8_t start[2] = {0, 0};
  const bool jpeg = ReadBytes(source, start, 2) == 2 && start[0] == kJpegStart0 &&
                    start[1] == kJpegStart1;
  return SeekTo(source, 0) && jpeg;
}

// The check: header and output size. No C++ object with a destructor lives
// here or in the row readers: libjpeg leaves them by longjmp.
DecodeOutcome CheckJpeg(JpegReader& reader, ByteSource& source) {
  reader.info.err = jpeg_std_error(&reader.error.manager);
  reader.error.manager.error_exit = ErrorExit;
  reader.error.manager.output_message = QuietMessage;
  reader.error.manager.emit_message = NoteEmit;
  if (setjmp(reader.error.jump)) return DecodeOutcome::Declined;
  jpeg_create_decompress(&reader.info);
  reader.created = true;
  reader.info.mem->max_memory_to_use = kMaxDecoderMemory;
  if (source.file != nullptr) {
    ReadFromFile(reader, source);
  } else {
    jpeg_mem_src(&reader.info, source.data, static_cast<unsigned long>(source.size));
  }
  jpeg_read_header(&reader.info, TRUE);
  reader.info.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&reader.info);
  const JDIMENSION width = reader.info.output_width, height = reader.info.output_height;
  if (width < 1 || height < 1 || reader.info.output_components != kRgbComponents) {
    return DecodeOutcome::Declined;
  }
  return WithinPictureBudget(width, height) ? DecodeOutcome::Loaded : DecodeOutcome::TooLarge;
}

// Moves the scanlines to the rows of `pixels` (R, G, B, 0) until `rows`
// are done or the data ends; false when it ended. In a single scan the
// blocks are decoded as the rows are read, and where its data ends is
// watched for here.
bool CopyScanlines(JpegReader& reader, std::uint8_t* pixels, JDIMENSION rows, bool singleScan) {
  const JDIMENSION width = reader.info.output_width;
  JSAMPARRAY line = (*reader.info.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&reader.info), JPOOL_IMAGE, width * kRgbComponents, 1);
  while (reader.info.output_scanline < rows) {
    std::uint8_t* row = pixels + std::size_t(reader.info.output_scanline) * width * 4;
    if (jpeg_read_scanlines(&reader.info, line, 1) != 1 || reader.error.dataEnded) return false;
    if (singleScan) NoteArithmeticEnd(reader);
    if (reader.info.output_scanline > reader.dataRows) return false;  // made of no data
    for (JDIMENSION x = 0; x < width; ++x) {
      row[x * 4] = line[0][x * 3];
      row[x * 4 + 1] = line[0][x * 3 + 1];
      row[x * 4 + 2] = line[0][x * 3 + 2];
    }
    reader.rowsCopied = reader.info.output_scanline;
  }
  return true;
}

// One scan: rows are made as the data arrives, and end where it breaks.
bool ReadSingleScan(JpegReader& reader, std::uint8_t* pixels) {
  if (setjmp(reader.error.jump)) return false;
  jpeg_start_decompress(&reader.info);
  if (!CopyScanlines(reader, pixels, reader.info.output_height, true)) return false;
  jpeg_finish_decompress(&reader.info);
  return true;
}

// Several scans (a progressive picture): all the data is read into the
// coefficients first, scan by scan, until it ends, breaks or holds too many
// scans; then the rows are made from what arrived. When the break came in
// the first scan, the rows it never reached have no data at all and stay 0.
// (A later arithmetic-coded scan that reaches a marker early is common and
// sound: the fine detail of flat parts is all 0 bits.)
bool ReadScans(JpegReader& reader, std::uint8_t* pixels) {
  if (setjmp(reader.error.jump)) return false;
  reader.info.buffered_image = TRUE;
  jpeg_start_decompress(&reader.info);
  int status = JPEG_SUSPENDED;
  do {
    status = jpeg_consume_input(&reader.info);
    if (status == JPEG_ROW_COMPLETED && reader.info.input_scan_number == 1) NoteArithmeticEnd(reader);
  } while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED && !reader.error.dataEnded &&
           reader.dataRows == reader.info.output_height && reader.info.input_scan_number <= kMaxScans);
  const bool whole = status == JPEG_REACHED_EOI;
  const int scan = reader.info.input_scan_number;
  JDIMENSION rows = reader.dataRows;
  if (!whole && scan <= 1 && reader.error.dataEnded) {
    // The row of blocks the break came in is made up past it: left out.
    const JDIMENSION blockRows = reader.info.input_iMCU_row > 0 ? reader.info.input_iMCU_row - 1 : 0;
    const JDIMENSION reached = blockRows * RowsPerBlockRow(reader.info);
    if (reached < rows) rows = reached;
  }
  // A later scan that broke off is shown as far as it came, on top of the
  // scans before it, without reading on (which showing it as the last scan
  // would do).
  reader.error.dataEnded = false;
  jpeg_start_output(&reader.info, whole || scan <= 1 ? scan : scan - 1);
  const bool copied = CopyScanlines(reader, pixels, rows, false);
  if (!whole || !copied) return false;
  jpeg_finish_output(&reader.info);
  jpeg_finish_decompress(&reader.info);
  return true;
}

}  // namespace

DecodeOutcome ReadJpeg(ByteSource& source, Image& image) {
  if (!StartsAsJpeg(source)) return DecodeOutcome::Declined;
  JpegReader reader{};
  DecodeOutcome outcome = CheckJpeg(reader, source);
  if (outcome == DecodeOutcome::Loaded) {
    const int width = static_cast<int>(reader.info.output_width);
    const int height = static_cast<int>(reader.info.output_height);
    outcome = AllocateImage(image, width, height, 24);
  }
  if (outcome == DecodeOutcome::Loaded) {
    reader.dataRows = reader.info.output_height;
    const bool scans = jpeg_has_multiple_scans(&reader.info);
    std::uint8_t* pixels = image.pixels.data();
    // A partial image is kept all the same, its rows after the break 0; a
    // decoder out of memory made none.
    if (!(scans ? ReadScans(reader, pixels) : ReadSingleScan(reader, pixels))) {
      image.filledRows = static_cast<int>(reader.rowsCopied);
      // Rows of several scans that broke off lack the later scans' detail:
      // none of them came whole.
      image.wholeRows = scans ? 0 : static_cast<int>(reader.rowsCopied);
      if (OutOfMemory(reader)) {
        image = Image{};
        outcome = DecodeOutcome::OutOfMemory;
      }
    }
  }
  if (reader.created) jpeg_destroy_decompress(&reader.info);
  return outcome;
}

}  // namespace codec
