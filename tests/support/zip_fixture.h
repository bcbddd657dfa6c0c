// Zip archives made in the test, byte by byte: entries with their local headers, central directory and end record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fake {

inline std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One entry as it stands in the archive: its bytes (stored or deflated) and
// what its headers record.
struct ZipEntry {
  std::string name;
  std::string data;       // the bytes in the archive
  int method = 0;         // 0 stored, 8 deflated
  std::uint32_t crc = 0;  // of the unpacked content
  std::uint32_t size = 0; // unpacked
};

inline ZipEntry Stored(const std::string& name, const std::string& content) {
  return {name, content, 0, Crc32(content), static_cast<std::uint32_t>(content.size())};
}

// A zip archive of the entries, each with its local header, then the
// central directory and the end record.
inline std::string MakeZipOf(const std::vector<ZipEntry>& entries) {
  std::string archive;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const auto packed = static_cast<std::uint32_t>(entry.data.size());
    const auto nameSize = static_cast<std::uint32_t>(entry.name.size());
    const auto fields = [&](std::string& out) {
      PutLittleEndian(out, 20, 2);  // version needed
      PutLittleEndian(out, 0, 2);   // flags
      PutLittleEndian(out, static_cast<std::uint32_t>(entry.method), 2);
      PutLittleEndian(out, 0, 4);   // time and date
      PutLittleEndian(out, entry.crc, 4);
      PutLittleEndian(out, packed, 4);
      PutLittleEndian(out, entry.size, 4);
      PutLittleEndian(out, nameSize, 2);
      PutLittleEndian(out, 0, 2);   // extra
    };
    PutLittleEndian(archive, 0x04034b50, 4);
    fields(archive);
    archive += entry.name + entry.data;
    PutLittleEndian(directory, 0x02014b50, 4);
    PutLittleEndian(directory, 20, 2);  // made by
    fields(directory);
    PutLittleEndian(directory, 0, 2);  // comment
    PutLittleEndian(directory, 0, 2);  // disk
    PutLittleEndian(directory, 0, 2);  // internal attributes
    PutLittleEndian(directory, 0, 4);  // external attributes
    PutLittleEndian(directory, offset, 4);
    directory += entry.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  PutLittleEndian(archive, 0x06054b50, 4);
  PutLittleEndian(archive, 0, 2);
  PutLittleEndian(archive, 0, 2);
  PutLittleEndian(archive, static_cast<std::uint32_t>(entries.size()), 2);
  PutLittleEndian(archive, static_cast<std::uint32_t>(entries.size()), 2);
  PutLittleEndian(archive, static_cast<std::uint32_t>(directory.size()), 4);
  PutLittleEndian(archive, directoryOffset, 4);
  PutLittleEndian(archive, 0, 2);
  return archive;
}

// A zip archive holding `entries` (name, content), stored without compression.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipEntry> stored;
  for (const auto& [name, content] : entries) stored.push_back(Stored(name, content));
  return MakeZipOf(stored);
}

// A small update archive: a folder of the program's files.
inline std::string UpdateArchive() {
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
  return MakeZip({{"letterloom/README.txt", "Letterloom 2.1\r\n"}, {"letterloom/letterloom.bin", binary}});
}

}  // namespace fake
