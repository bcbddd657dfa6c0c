// Archives made in the test, byte by byte: deflated and hostile zip entries, tars, gzip and xz streams.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/zip_fixture.h"

namespace testing_update {

using fake::MakeZipOf;
using fake::Stored;
using fake::ZipEntry;

// --- zip ---------------------------------------------------------------------------------

// `content` compressed at level 9 in the format `windowBits` selects (zlib's rule: negative
// for raw deflate, 16 + MAX_WBITS for gzip).
inline std::string Compressed(const std::string& content, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(content.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string RawDeflate(const std::string& content) { return Compressed(content, -MAX_WBITS); }

inline ZipEntry Deflated(const std::string& name, const std::string& content) {
  return {name, RawDeflate(content), 8, fake::Crc32(content), static_cast<std::uint32_t>(content.size())};
}

// An entry of `size` zero bytes (a multiple of 1 MiB) in about size/1000
// bytes: one deflated MiB of zeros, flushed so that it stands alone,
// repeated, then an empty last block. The headers record its true size and
// CRC unless `recordedSize` says otherwise (a bomb that lies).
inline ZipEntry ZerosBomb(const std::string& name, std::uint32_t size, std::int64_t recordedSize = -1) {
  constexpr std::uint32_t kMebibyte = 1u << 20;
  const std::string zeros(kMebibyte, '\0');
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string piece(deflateBound(&stream, kMebibyte), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  stream.avail_in = kMebibyte;
  stream.next_out = reinterpret_cast<Bytef*>(piece.data());
  stream.avail_out = static_cast<uInt>(piece.size());
  deflate(&stream, Z_FULL_FLUSH);
  piece.resize(stream.total_out);
  deflateEnd(&stream);
  std::string data;
  const uLong zerosCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), kMebibyte);
  uLong crc = 0;
  for (std::uint32_t done = 0; done < size; done += kMebibyte) {
    data += piece;
    crc = crc32_combine(crc, zerosCrc, kMebibyte);
  }
  data += std::string("\x03\x00", 2);  // a last, empty block
  return {name, data, 8, static_cast<std::uint32_t>(crc),
          recordedSize < 0 ? size : static_cast<std::uint32_t>(recordedSize)};
}

// The offset of the first byte of entry `index`'s data in a MakeZipOf archive.
inline std::size_t ZipDataOffset(const std::vector<ZipEntry>& entries, std::size_t index) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i) offset += 30 + entries[i].name.size() + entries[i].data.size();
  return offset + 30 + entries[index].name.size();
}

// --- tar, gzip, xz -----------------------------------------------------------------------

struct TarEntry {
  TarEntry(std::string nameIn, std::string contentIn, char typeIn = '0', std::string linkIn = {})
      : name(std::move(nameIn)), content(std::move(contentIn)), type(typeIn), link(std::move(linkIn)) {}

  std::string name;
  std::string content;
  char type;         // '0' a file, '5' a folder, '1' a hard link, '2' a symbolic link, 'L' and 'x' extended headers
  std::string link;  // the target of a link
};

inline std::string Octal(std::uint64_t value, std::size_t digits) {
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 3) text[i] = static_cast<char>('0' + (value & 7));
  return text;
}

// One ustar header block with its checksum.
inline std::string TarHeader(const TarEntry& entry) {
  std::string block(512, '\0');
  block.replace(0, std::min<std::size_t>(entry.name.size(), 100), entry.name.substr(0, 100));
  block.replace(100, 7, Octal(entry.type == '5' ? 0755 : 0644, 7));
  block.replace(108, 7, Octal(0, 7));
  block.replace(116, 7, Octal(0, 7));
  block.replace(124, 11, Octal(entry.content.size(), 11));
  block.replace(136, 11, Octal(0, 11));
  block[156] = entry.type;
  block.replace(157, std::min<std::size_t>(entry.link.size(), 100), entry.link.substr(0, 100));
  block.replace(257, 8, std::string("ustar\0" "00", 8));
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (char c : block) sum += static_cast<unsigned char>(c);
  block.replace(148, 7, Octal(sum, 6) + std::string(1, '\0'));
  return block;
}

// A tar of the entries, each padded to whole blocks, and the two zero blocks that end it.
inline std::string MakeTar(const std::vector<TarEntry>& entries) {
  std::string tar;
  for (const TarEntry& entry : entries) {
    tar += TarHeader(entry) + entry.content;
    tar.append((512 - entry.content.size() % 512) % 512, '\0');
  }
  return tar + std::string(1024, '\0');
}

inline std::string Gzip(const std::string& content) { return Compressed(content, 16 + MAX_WBITS); }

inline void PutXzVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

inline void PadToFour(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}

// A whole xz stream holding `content` in one block of uncompressed LZMA2
// chunks, with a CRC-32 check, as xz itself reads it.
inline std::string Xz(const std::string& content) {
  using fake::PutLittleEndian;
  const std::string flags("\x00\x01", 2);  // CRC-32 check
  std::string xz("\xfd" "7zXZ\0", 6);
  xz += flags;
  PutLittleEndian(xz, fake::Crc32(flags), 4);
  // The block header: its size, no optional fields, one filter (LZMA2, a 4 MiB dictionary).
  std::string header("\x02\x00\x21\x01\x16", 5);
  PadToFour(header);
  PutLittleEndian(header, fake::Crc32(header), 4);
  std::string block = header;
  for (std::size_t at = 0; at < content.size(); at += 65536) {
    const std::size_t size = std::min<std::size_t>(65536, content.size() - at);
    block.push_back(at == 0 ? '\x01' : '\x02');  // an uncompressed chunk; the first resets the dictionary
    block.push_back(static_cast<char>((size - 1) >> 8));
    block.push_back(static_cast<char>((size - 1) & 0xFF));
    block += content.substr(at, size);
  }
  block.push_back('\0');  // the end of the LZMA2 data
  const std::size_t unpadded = block.size() + 4;
  PadToFour(block);
  PutLittleEndian(block, fake::Crc32(content), 4);
  xz += block;
  std::string index(1, '\0');
  PutXzVarint(index, 1);
  PutXzVarint(index, unpadded);
  PutXzVarint(index, content.size());
  PadToFour(index);
  PutLittleEndian(index, fake::Crc32(index), 4);
  xz += index;
  std::string footerFields;
  PutLittleEndian(footerFields, static_cast<std::uint32_t>(index.size() / 4 - 1), 4);
  footerFields += flags;
  PutLittleEndian(xz, fake::Crc32(footerFields), 4);
  xz += footerFields + "YZ";
  return xz;
}

}  // namespace testing_update
