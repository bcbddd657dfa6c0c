// The ar layout of a Debian binary package, member by member, and the tars inside it read through.
#include "update/deb_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace update {
namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr std::size_t kHeaderBytes = 60;
constexpr std::size_t kNameBytes = 16;
constexpr std::size_t kSizeAt = 48;
constexpr std::size_t kSizeBytes = 10;
constexpr std::string_view kHeaderEnd = "`\n";
constexpr std::uint64_t kMaxVersionMemberBytes = 64;  // "2.0\n" and room to spare
constexpr std::size_t kTarMagicAt = 257;
constexpr std::string_view kTarMagic = "ustar";
constexpr std::string_view kFormatMember = "debian-binary";
constexpr std::string_view kControlMember = "control.tar";
constexpr std::string_view kDataMember = "data.tar";
constexpr std::size_t kPieceBytes = 64 * 1024;  // read and inflate buffers

enum class Kind { BareTar, Gzip, Xz, SignatureOnly };

struct Member {
  std::string name;         // without the padding blanks and GNU's closing "/"
  std::uint64_t dataAt = 0;  // offset of its data
  std::uint64_t size = 0;
};

// A compression's extension, the bytes its streams begin with, and how far
// its member is read; a bare tar has its signature at kTarMagicAt instead.
struct Compression {
  std::string_view extension;
  std::string_view signature;
  bool forControl;
  Kind kind;
};

constexpr std::array kCompressions = {
    Compression{"", "", true, Kind::BareTar},
    Compression{".gz", std::string_view("\x1f\x8b", 2), true, Kind::Gzip},
    Compression{".xz", std::string_view("\xfd" "7zXZ\0", 6), true, Kind::Xz},
    Compression{".zst", std::string_view("\x28\xb5\x2f\xfd", 4), true, Kind::SignatureOnly},
    Compression{".bz2", "BZh", false, Kind::SignatureOnly},
    Compression{".lzma", "", false, Kind::SignatureOnly},  // the old format has no signature to test
};

class Reader {
 public:
  Reader(std::uint64_t size, const ReadAtFn& readAt) : m_size(size), m_readAt(readAt) {}

  std::uint64_t size() const { return m_size; }
  // True once a read of bytes that lie within the file failed.
  bool failed() const { return m_failed; }

  // Exactly `count` bytes at `offset`, or nothing when they are not all there.
  std::optional<std::string> Read(std::uint64_t offset, std::size_t count) const {
    if (offset > m_size || count > m_size - offset) return std::nullopt;
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
      const std::optional<std::size_t> got = m_readAt(offset + have, bytes.data() + have, count - have);
      if (!got || *got == 0) {
        m_failed = m_failed || !got;
        return std::nullopt;
      }
      have += *got;
    }
    return bytes;
  }

 private:
  std::uint64_t m_size;
  const ReadAtFn& m_readAt;
  mutable bool m_failed = false;
};

std::uint32_t LittleEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

std::uint32_t Crc32Of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The decimal size field: digits, then blanks to its end.
std::optional<std::uint64_t> ParseSize(std::string_view field) {
  std::uint64_t size = 0;
  std::size_t at = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    size = size * 10 + static_cast<std::uint64_t>(field[at] - '0');
  }
  if (at == 0) return std::nullopt;
  for (; at < field.size(); ++at) {
    if (field[at] != ' ') return std::nullopt;
  }
  return size;
}

// The member whose header starts at `offset`, when the header is whole and
// the data it announces lies within the file.
std::optional<Member> MemberAt(const Reader& reader, std::uint64_t offset) {
  const std::optional<std::string> header = reader.Read(offset, kHeaderBytes);
  if (!header || std::string_view(*header).substr(kHeaderBytes - kHeaderEnd.size()) != kHeaderEnd) return std::nullopt;
  const std::optional<std::uint64_t> size = ParseSize(std::string_view(*header).substr(kSizeAt, kSizeBytes));
  const std::uint64_t dataAt = offset + kHeaderBytes;
  if (!size || *size > reader.size() - dataAt) return std::nullopt;
  std::string name = header->substr(0, kNameBytes);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty() && name.back() == '/') name.pop_back();
  return Member{name, dataAt, *size};
}

// Where the member after `member` begins: members start at even offsets.
std::uint64_t NextOffset(const Member& member) { return member.dataAt + member.size + (member.size & 1); }

// A format version "2.N" on the first line, as dpkg-deb understands it.
bool IsFormatTwo(const Reader& reader, const Member& member) {
  if (member.size > kMaxVersionMemberBytes) return false;
  const std::optional<std::string> text = reader.Read(member.dataAt, static_cast<std::size_t>(member.size));
  if (!text) return false;
  const std::size_t lineEnd = text->find('\n');
  if (lineEnd == std::string::npos) return false;
  const std::string_view line = std::string_view(*text).substr(0, lineEnd);
  if (line.size() < 3 || line.substr(0, 2) != "2.") return false;
  return line.substr(2).find_first_not_of("0123456789") == std::string_view::npos;
}

// The compression of `member` when it is `stem` with a compression allowed
// for it and begins as that compression (or a bare tar) does.
const Compression* TarCompression(const Reader& reader, const Member& member, std::string_view stem, bool control) {
  if (std::string_view(member.name).substr(0, stem.size()) != stem) return nullptr;
  const std::string_view extension = std::string_view(member.name).substr(stem.size());
  for (const Compression& compression : kCompressions) {
    if (compression.extension != extension || (control && !compression.forControl)) continue;
    std::optional<std::string> start;
    if (extension.empty()) {
      if (member.size >= kTarMagicAt + kTarMagic.size()) start = reader.Read(member.dataAt + kTarMagicAt, kTarMagic.size());
      return start && *start == kTarMagic ? &compression : nullptr;
    }
    if (compression.signature.empty()) return &compression;
    if (member.size >= compression.signature.size()) start = reader.Read(member.dataAt, compression.signature.size());
    return start && *start == compression.signature ? &compression : nullptr;
  }
  return nullptr;
}

// --- tar ---------------------------------------------------------------------------------

constexpr std::size_t kTarBlock = 512;
constexpr std::size_t kTarNameBytes = 100;
constexpr std::size_t kTarSizeAt = 124;
constexpr std::size_t kTarSizeBytes = 12;
constexpr std::size_t kTarChecksumAt = 148;
constexpr std::size_t kTarChecksumBytes = 8;
constexpr std::size_t kTarTypeAt = 156;
constexpr std::size_t kTarLinkAt = 157;
constexpr std::size_t kTarPrefixAt = 345;
constexpr std::size_t kTarPrefixBytes = 155;
constexpr std::string_view kPosixMagic("ustar\0", 6);
// A GNU long name or a pax header of more is no header this program makes.
constexpr std::uint64_t kMaxExtendedHeaderBytes = 64 * 1024;

// A NUL-ended field, or the whole field when it has no NUL.
std::string_view Field(std::string_view block, std::size_t at, std::size_t size) {
  std::string_view field = block.substr(at, size);
  return field.substr(0, field.find('\0'));
}

// A tar number: octal digits between blanks and NULs, or GNU's base-256
// form (the first byte's high bit set). Nothing when malformed or negative.
std::optional<std::uint64_t> TarNumber(std::string_view field) {
  std::uint64_t value = 0;
  if (!field.empty() && (static_cast<unsigned char>(field[0]) & 0x80) != 0) {
    if (static_cast<unsigned char>(field[0]) == 0xFF) return std::nullopt;  // negative
    value = static_cast<unsigned char>(field[0]) & 0x7F;
    for (std::size_t i = 1; i < field.size(); ++i) {
      if (value > (UINT64_MAX >> 8)) return std::nullopt;
      value = (value << 8) | static_cast<unsigned char>(field[i]);
    }
    return value;
  }
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  const std::size_t first = at;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '7'; ++at) {
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = (value << 3) | static_cast<std::uint64_t>(field[at] - '0');
  }
  if (at == first) return std::nullopt;
  for (; at < field.size(); ++at) {
    if (field[at] != ' ' && field[at] != '\0') return std::nullopt;
  }
  return value;
}

// Whether the header's checksum field holds the sum of its bytes, the
// field itself counted as blanks (unsigned, or signed as some old tars did).
bool ChecksumHolds(std::string_view block) {
  const std::optional<std::uint64_t> stored = TarNumber(block.substr(kTarChecksumAt, kTarChecksumBytes));
  if (!stored) return false;
  std::uint64_t unsignedSum = 0;
  std::int64_t signedSum = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) {
    const bool inField = i >= kTarChecksumAt && i < kTarChecksumAt + kTarChecksumBytes;
    const char byte = inField ? ' ' : block[i];
    unsignedSum += static_cast<unsigned char>(byte);
    signedSum += static_cast<signed char>(byte);
  }
  return *stored == unsignedSum || static_cast<std::int64_t>(*stored) == signedSum;
}

// The "path" record of a pax extended header ("LEN path=VALUE\n" records).
std::optional<std::string> PaxPath(std::string_view records) {
  while (!records.empty()) {
    const std::size_t blank = records.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < blank; ++i) {
      if (records[i] < '0' || records[i] > '9' || length > records.size()) return std::nullopt;
      length = length * 10 + static_cast<std::uint64_t>(records[i] - '0');
    }
    if (length <= blank + 1 || length > records.size()) return std::nullopt;
    const std::string_view record = records.substr(blank + 1, static_cast<std::size_t>(length) - blank - 2);
    if (record.substr(0, 5) == "path=") return std::string(record.substr(5));
    records.remove_prefix(static_cast<std::size_t>(length));
  }
  return std::nullopt;
}

// Walks a tar stream handed over in pieces of any size, block by block.
class TarWalker {
 public:
  explicit TarWalker(const ArchiveLimits& limits) : m_limits(limits) {}

  // Takes the next bytes of the stream; anything but Sound ends the walk.
  ArchiveVerdict Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min(kTarBlock - m_block.size(), bytes.size());
      m_block.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (m_block.size() < kTarBlock) break;
      const ArchiveVerdict verdict = Block(m_block);
      m_block.clear();
      if (verdict != ArchiveVerdict::Sound) return verdict;
    }
    return ArchiveVerdict::Sound;
  }

  // Whether the stream ended where a tar may end: after its end block.
  bool Ended() const { return m_ended; }
  bool HoldsControlFile() const { return m_control; }

 private:
  ArchiveVerdict Block(std::string_view block) {
    if (m_ended) return ArchiveVerdict::Sound;  // the zeros that pad the end
    if (m_blocksLeft > 0) return DataBlock(block);
    if (block.find_first_not_of('\0') == std::string_view::npos) {
      m_ended = true;
      return ArchiveVerdict::Sound;
    }
    if (!ChecksumHolds(block)) return ArchiveVerdict::Damaged;
    const std::optional<std::uint64_t> size = TarNumber(block.substr(kTarSizeAt, kTarSizeBytes));
    if (!size) return ArchiveVerdict::Damaged;
    const char type = block[kTarTypeAt];
    m_dataLeft = *size;
    m_blocksLeft = *size / kTarBlock + (*size % kTarBlock != 0 ? 1 : 0);
    m_collecting = type == 'L' || type == 'x';
    m_collected.clear();
    m_collectedType = type;
    if (m_collecting && *size > kMaxExtendedHeaderBytes) return ArchiveVerdict::TooLarge;
    if (type == 'L' || type == 'x' || type == 'g' || type == 'K') return FinishIfEmpty();
    std::string name = m_longName ? *m_longName : HeaderName(block);
    m_longName.reset();
    if (!IsSafeEntryName(name)) return ArchiveVerdict::UnsafeName;
    if (type == '1' && !IsSafeEntryName(Field(block, kTarLinkAt, kTarNameBytes))) return ArchiveVerdict::UnsafeName;
    if (++m_entries > m_limits.maxEntries) return ArchiveVerdict::TooLarge;
    if (*size > m_limits.maxEntryBytes || *size > m_limits.maxUnpackedBytes - m_total) return ArchiveVerdict::TooLarge;
    m_total += *size;
    if (name == "./control" || name == "control") m_control = true;
    return ArchiveVerdict::Sound;
  }

  ArchiveVerdict DataBlock(std::string_view block) {
    const std::size_t data = static_cast<std::size_t>(std::min<std::uint64_t>(m_dataLeft, kTarBlock));
    if (m_collecting) m_collected.append(block.data(), data);
    m_dataLeft -= data;
    --m_blocksLeft;
    return FinishIfEmpty();
  }

  // Once an extended header's data is all in, its name applies to the next entry.
  ArchiveVerdict FinishIfEmpty() {
    if (m_blocksLeft > 0 || !m_collecting) return ArchiveVerdict::Sound;
    m_collecting = false;
    if (m_collectedType == 'L') {
      m_longName = std::string(Field(m_collected, 0, m_collected.size()));
    } else if (std::optional<std::string> path = PaxPath(m_collected)) {
      m_longName = std::move(*path);
    }
    return ArchiveVerdict::Sound;
  }

  static std::string HeaderName(std::string_view block) {
    const std::string name(Field(block, 0, kTarNameBytes));
    if (block.substr(kTarMagicAt, kPosixMagic.size()) != kPosixMagic) return name;
    const std::string_view prefix = Field(block, kTarPrefixAt, kTarPrefixBytes);
    return prefix.empty() ? name : std::string(prefix) + "/" + name;
  }

  const ArchiveLimits& m_limits;
  std::string m_block;
  std::uint64_t m_dataLeft = 0;
  std::uint64_t m_blocksLeft = 0;
  bool m_collecting = false;
  char m_collectedType = 0;
  std::string m_collected;
  std::optional<std::string> m_longName;
  std::uint64_t m_entries = 0;
  std::uint64_t m_total = 0;
  bool m_ended = false;
  bool m_control = false;
};

// Hands the member's bytes to `take` in pieces; false when a read failed
// or `take` said to stop.
bool ReadMember(const Reader& reader, const Member& member, const std::function<bool(std::string_view)>& take) {
  for (std::uint64_t done = 0; done < member.size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, member.size - done));
    const std::optional<std::string> piece = reader.Read(member.dataAt + done, count);
    if (!piece || !take(*piece)) return false;
    done += count;
  }
  return true;
}

ArchiveVerdict ReadBareTar(const Reader& reader, const Member& member, TarWalker& walker) {
  ArchiveVerdict verdict = ArchiveVerdict::Sound;
  ReadMember(reader, member, [&](std::string_view piece) {
    verdict = walker.Feed(piece);
    return verdict == ArchiveVerdict::Sound;
  });
  return verdict;
}

// Inflates a gzip member into the walker; zlib checks gzip's CRC-32 and
// length once the stream ends. Bytes after the stream's end are ignored.
ArchiveVerdict ReadGzipTar(const Reader& reader, const Member& member, TarWalker& walker, const ArchiveLimits& limits) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return ArchiveVerdict::Damaged;
  std::vector<unsigned char> out(kPieceBytes);
  ArchiveVerdict verdict = ArchiveVerdict::Sound;
  bool ended = false;
  std::uint64_t inflated = 0;
  ReadMember(reader, member, [&](std::string_view piece) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    // Until the piece is used up and no output waits in zlib any more.
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_BUF_ERROR) break;  // no progress without more input
      if (result != Z_OK && result != Z_STREAM_END) {
        verdict = ArchiveVerdict::Damaged;
        return false;
      }
      const std::size_t produced = out.size() - stream.avail_out;
      inflated += produced;
      if (inflated > limits.maxUnpackedBytes) {
        verdict = ArchiveVerdict::TooLarge;
        return false;
      }
      verdict = walker.Feed(std::string_view(reinterpret_cast<const char*>(out.data()), produced));
      if (verdict != ArchiveVerdict::Sound) return false;
      ended = result == Z_STREAM_END;
    } while (!ended && (stream.avail_in > 0 || stream.avail_out == 0));
    return !ended;
  });
  inflateEnd(&stream);
  if (verdict == ArchiveVerdict::Sound && !ended) verdict = ArchiveVerdict::Damaged;  // cut short
  return verdict;
}

// --- xz ----------------------------------------------------------------------------------

constexpr std::size_t kXzHeaderBytes = 12;
constexpr std::size_t kXzFooterBytes = 12;
constexpr std::string_view kXzFooterMagic = "YZ";
// Each index record takes at most 18 bytes: an index of more would
// describe far more blocks than an update package has.
constexpr std::uint64_t kMaxXzIndexBytes = 1024 * 1024;
constexpr int kMaxVarintBytes = 9;

std::optional<std::uint64_t> XzVarint(std::string_view bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (int i = 0; i < kMaxVarintBytes && at < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return (byte == 0 && i > 0) ? std::nullopt : std::optional<std::uint64_t>(value);
  }
  return std::nullopt;
}

// An xz member as one whole stream, checked without unpacking it: header,
// index and footer with their CRC-32s, the blocks filling the room between
// header and index; the unpacked size is the sum of what the index records.
ArchiveVerdict CheckXzStream(const Reader& reader, const Member& member, const ArchiveLimits& limits) {
  if (member.size < kXzHeaderBytes + kXzFooterBytes + 8) return ArchiveVerdict::Damaged;
  const std::optional<std::string> header = reader.Read(member.dataAt, kXzHeaderBytes);
  const std::optional<std::string> footer = reader.Read(member.dataAt + member.size - kXzFooterBytes, kXzFooterBytes);
  if (!header || !footer) return ArchiveVerdict::Damaged;
  const std::string_view flags = std::string_view(*header).substr(6, 2);
  if (Crc32Of(flags) != LittleEndian32(std::string_view(*header).substr(8, 4))) return ArchiveVerdict::Damaged;
  if (std::string_view(*footer).substr(10, 2) != kXzFooterMagic || std::string_view(*footer).substr(8, 2) != flags ||
      Crc32Of(std::string_view(*footer).substr(4, 6)) != LittleEndian32(*footer)) {
    return ArchiveVerdict::Damaged;
  }
  const std::uint64_t indexBytes = (static_cast<std::uint64_t>(LittleEndian32(std::string_view(*footer).substr(4, 4))) + 1) * 4;
  if (indexBytes > kMaxXzIndexBytes) return ArchiveVerdict::TooLarge;
  if (indexBytes > member.size - kXzHeaderBytes - kXzFooterBytes) return ArchiveVerdict::Damaged;
  const std::uint64_t indexAt = member.size - kXzFooterBytes - indexBytes;
  const std::optional<std::string> index = reader.Read(member.dataAt + indexAt, static_cast<std::size_t>(indexBytes));
  if (!index || (*index)[0] != '\0') return ArchiveVerdict::Damaged;
  const std::string_view body = std::string_view(*index).substr(0, index->size() - 4);
  if (Crc32Of(body) != LittleEndian32(std::string_view(*index).substr(index->size() - 4))) return ArchiveVerdict::Damaged;
  std::size_t at = 1;
  const std::optional<std::uint64_t> records = XzVarint(body, at);
  if (!records) return ArchiveVerdict::Damaged;
  std::uint64_t blocks = 0;
  std::uint64_t unpacked = 0;
  for (std::uint64_t i = 0; i < *records; ++i) {
    const std::optional<std::uint64_t> unpadded = XzVarint(body, at);
    const std::optional<std::uint64_t> size = XzVarint(body, at);
    if (!unpadded || !size || *unpadded == 0 || *unpadded > member.size) return ArchiveVerdict::Damaged;
    blocks += (*unpadded + 3) / 4 * 4;
    if (*size > limits.maxUnpackedBytes - unpacked) return ArchiveVerdict::TooLarge;
    unpacked += *size;
    if (blocks > indexAt) return ArchiveVerdict::Damaged;
  }
  if (body.find_first_not_of('\0', at) != std::string_view::npos) return ArchiveVerdict::Damaged;
  return blocks == indexAt - kXzHeaderBytes ? ArchiveVerdict::Sound : ArchiveVerdict::Damaged;
}

// --- the members -------------------------------------------------------------------------

ArchiveVerdict CheckTarMember(const Reader& reader, const Member& member, const Compression& compression, bool control,
                              const ArchiveLimits& limits) {
  if (control && member.size > limits.maxControlMemberBytes) return ArchiveVerdict::TooLarge;
  TarWalker walker(limits);
  ArchiveVerdict verdict = ArchiveVerdict::Sound;
  switch (compression.kind) {
    case Kind::BareTar: verdict = ReadBareTar(reader, member, walker); break;
    case Kind::Gzip: verdict = ReadGzipTar(reader, member, walker, limits); break;
    case Kind::Xz: return CheckXzStream(reader, member, limits);
    case Kind::SignatureOnly: return ArchiveVerdict::Sound;
  }
  if (verdict != ArchiveVerdict::Sound) return verdict;
  if (!walker.Ended()) return ArchiveVerdict::Damaged;
  if (control && !walker.HoldsControlFile()) return ArchiveVerdict::NotWhole;
  return ArchiveVerdict::Sound;
}

ArchiveVerdict CheckLayout(const Reader& reader, const ArchiveLimits& limits) {
  const std::optional<std::string> magic = reader.Read(0, kArMagic.size());
  if (!magic || *magic != kArMagic) return ArchiveVerdict::NotWhole;
  std::optional<Member> member = MemberAt(reader, kArMagic.size());
  if (!member || member->name != kFormatMember || !IsFormatTwo(reader, *member)) return ArchiveVerdict::NotWhole;
  std::optional<Member> control;
  const Compression* controlCompression = nullptr;
  for (;;) {
    member = MemberAt(reader, NextOffset(*member));
    if (!member || member->name.empty()) return ArchiveVerdict::NotWhole;
    if (member->name.front() == '_') continue;  // optional members, which dpkg-deb skips
    if (!control) {
      controlCompression = TarCompression(reader, *member, kControlMember, true);
      if (controlCompression == nullptr) return ArchiveVerdict::NotWhole;
      control = member;
      continue;
    }
    const Compression* data = TarCompression(reader, *member, kDataMember, false);
    if (data == nullptr || NextOffset(*member) != reader.size()) return ArchiveVerdict::NotWhole;
    // The layout holds: now what the members hold.
    const ArchiveVerdict controlVerdict = CheckTarMember(reader, *control, *controlCompression, true, limits);
    if (controlVerdict != ArchiveVerdict::Sound) return controlVerdict;
    return CheckTarMember(reader, *member, *data, false, limits);
  }
}

}  // namespace

ArchiveVerdict CheckDebianPackage(std::uint64_t size, const ReadAtFn& readAt, const ArchiveLimits& limits) {
  const Reader reader(size, readAt);
  const ArchiveVerdict verdict = CheckLayout(reader, limits);
  return verdict != ArchiveVerdict::Sound && reader.failed() ? ArchiveVerdict::ReadFailed : verdict;
}

ArchiveVerdict CheckDebianPackage(std::string_view bytes, const ArchiveLimits& limits) {
  return CheckDebianPackage(bytes.size(), ReadFromMemory(bytes), limits);
}

}  // namespace update
