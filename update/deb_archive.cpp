// The ar layout of a Debian binary package, member by member.
#include "update/deb_archive.h"

#include <array>
#include <optional>
#include <string>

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

struct Member {
  std::string name;         // without the padding blanks and GNU's closing "/"
  std::uint64_t dataAt = 0;  // offset of its data
  std::uint64_t size = 0;
};

// A compression's extension and the bytes its streams begin with; a bare
// tar has its signature at kTarMagicAt instead.
struct Compression {
  std::string_view extension;
  std::string_view signature;
  bool forControl;
};

constexpr std::array kCompressions = {
    Compression{"", "", true},  // bare tar
    Compression{".gz", std::string_view("\x1f\x8b", 2), true},
    Compression{".xz", std::string_view("\xfd" "7zXZ\0", 6), true},
    Compression{".zst", std::string_view("\x28\xb5\x2f\xfd", 4), true},
    Compression{".bz2", "BZh", false},
    Compression{".lzma", "", false},  // the old format has no signature to test
};

class Reader {
 public:
  Reader(std::uint64_t size, const ReadAtFn& readAt) : m_size(size), m_readAt(readAt) {}

  std::uint64_t size() const { return m_size; }

  // Exactly `count` bytes at `offset`, or nothing when they are not all there.
  std::optional<std::string> Read(std::uint64_t offset, std::size_t count) const {
    if (offset > m_size || count > m_size - offset) return std::nullopt;
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
      const std::optional<std::size_t> got = m_readAt(offset + have, bytes.data() + have, count - have);
      if (!got || *got == 0) return std::nullopt;
      have += *got;
    }
    return bytes;
  }

 private:
  std::uint64_t m_size;
  const ReadAtFn& m_readAt;
};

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

// Whether `member` is `stem` with a compression allowed for it, and begins
// as that compression (or a bare tar) does.
bool IsTarMember(const Reader& reader, const Member& member, std::string_view stem, bool control) {
  if (std::string_view(member.name).substr(0, stem.size()) != stem) return false;
  const std::string_view extension = std::string_view(member.name).substr(stem.size());
  for (const Compression& compression : kCompressions) {
    if (compression.extension != extension || (control && !compression.forControl)) continue;
    if (extension.empty()) {
      const std::optional<std::string> magic =
          member.size < kTarMagicAt + kTarMagic.size() ? std::nullopt : reader.Read(member.dataAt + kTarMagicAt, kTarMagic.size());
      return magic && *magic == kTarMagic;
    }
    if (compression.signature.empty()) return true;
    const std::optional<std::string> start =
        member.size < compression.signature.size() ? std::nullopt : reader.Read(member.dataAt, compression.signature.size());
    return start && *start == compression.signature;
  }
  return false;
}

}  // namespace

bool IsDebianPackage(std::uint64_t size, const ReadAtFn& readAt) {
  const Reader reader(size, readAt);
  const std::optional<std::string> magic = reader.Read(0, kArMagic.size());
  if (!magic || *magic != kArMagic) return false;
  std::optional<Member> member = MemberAt(reader, kArMagic.size());
  if (!member || member->name != kFormatMember || !IsFormatTwo(reader, *member)) return false;
  bool control = false;
  for (;;) {
    member = MemberAt(reader, NextOffset(*member));
    if (!member) return false;
    if (member->name.empty()) return false;
    if (member->name.front() == '_') continue;  // optional members, which dpkg-deb skips
    if (!control) {
      if (!IsTarMember(reader, *member, kControlMember, true)) return false;
      control = true;
      continue;
    }
    if (!IsTarMember(reader, *member, kDataMember, false)) return false;
    return NextOffset(*member) == size;
  }
}

bool IsDebianPackage(std::string_view bytes) { return IsDebianPackage(bytes.size(), ReadFromMemory(bytes)); }

}  // namespace update
