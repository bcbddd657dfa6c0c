// A read-only libzip source over a ReadAtFn, opened with ZIP_CHECKCONS, and every entry read through.
#include "update/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {
namespace {

// The buffer each entry is unpacked into while it is read through; one is reused for all entries.
constexpr std::size_t kInflateBufferBytes = 64 * 1024;
constexpr std::string_view kEndRecord("PK\x05\x06", 4);
constexpr std::string_view kZip64Locator("PK\x06\x07", 4);
constexpr std::string_view kZip64EndRecord("PK\x06\x06", 4);
// The fixed part of the end record, before its comment. A comment may add up to kMaxCommentBytes,
// so the record lies within the last 22 + 65535 bytes.
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kMaxCommentBytes = 65535;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndRecordBytes = 56;

// Reads bytes as a little-endian number, the last byte highest: the bytes 0x34, 0x12 give 0x1234.
std::uint64_t LittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// Keeps reading until count bytes are had. A failed read and a read of 0 before then both give
// nothing alike.
std::optional<std::string> ReadExactly(const ReadAtFn& readAt, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t have = 0; have < count;) {
    const std::optional<std::size_t> got = readAt(offset + have, bytes.data() + have, count - have);
    if (!got || *got == 0) return std::nullopt;
    have += *got;
  }
  return bytes;
}

// The number of entries the archive's end record (or its zip64 end record)
// gives, read before libzip is handed the archive: libzip reads that many
// entries of the central directory into memory and each entry's local
// header, so a hostile count must be refused first. Nothing when no end
// record is found; libzip then refuses the archive itself.
std::optional<std::uint64_t> RecordedEntryCount(std::uint64_t size, const ReadAtFn& readAt) {
  // Reads at most the end record plus the longest comment from the end. A shorter file is read
  // whole, and one shorter than the record gives nothing.
  const std::size_t tailBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndRecordBytes + kMaxCommentBytes));
  const std::optional<std::string> tail = ReadExactly(readAt, size - tailBytes, tailBytes);
  if (!tail || tail->size() < kEndRecordBytes) return std::nullopt;
  // The last end record whose comment reaches exactly to the end.
  for (std::size_t at = tail->size() - kEndRecordBytes + 1; at-- > 0;) {
    const std::string_view record = std::string_view(*tail).substr(at);
    // Bytes 20 and 21 hold the comment's length. A chance match of the signature inside a comment
    // is skipped unless its own stated length ends exactly at the file's end.
    if (record.substr(0, 4) != kEndRecord || kEndRecordBytes + LittleEndian(record.substr(20, 2)) != record.size()) {
      continue;
    }
    // Bytes 10 and 11 hold the total of entries. 0xFFFF there, or 0xFFFFFFFF in the directory's
    // size or offset, means the real values lie in the zip64 end record.
    const std::uint64_t count = LittleEndian(record.substr(10, 2));
    if (count != 0xFFFF && LittleEndian(record.substr(12, 4)) != 0xFFFFFFFF &&
        LittleEndian(record.substr(16, 4)) != 0xFFFFFFFF) {
      return count;
    }
    const std::uint64_t recordAt = size - tailBytes + at;
    // There is no room for a zip64 locator before the record, so the 16-bit count is taken as it
    // stands.
    if (recordAt < kZip64LocatorBytes) return count;
    const std::optional<std::string> locator = ReadExactly(readAt, recordAt - kZip64LocatorBytes, kZip64LocatorBytes);
    if (!locator || locator->substr(0, 4) != kZip64Locator) return count;
    // The locator's bytes 8 to 15 give where the zip64 end record starts. One that would not fit
    // whole within the file gives nothing.
    const std::uint64_t zip64At = LittleEndian(std::string_view(*locator).substr(8, 8));
    if (zip64At > size || size - zip64At < kZip64EndRecordBytes) return std::nullopt;
    const std::optional<std::string> zip64 = ReadExactly(readAt, zip64At, kZip64EndRecordBytes);
    if (!zip64 || zip64->substr(0, 4) != kZip64EndRecord) return std::nullopt;
    // The zip64 end record's bytes 32 to 39 hold the total of entries.
    return LittleEndian(std::string_view(*zip64).substr(32, 8));
  }
  return std::nullopt;
}

// What the libzip source callbacks share: the archive's size, the read position that libzip moves
// by seeking, and the last error, which libzip asks for with ZIP_SOURCE_ERROR.
struct SourceState {
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  const ReadAtFn* readAt = nullptr;
  bool readFailed = false;  // readAt failed: the archive's bytes, not the archive, are at fault
  zip_error_t error{};
};

// Reads from the current position and never past size. At the end it gives 0, the end of data. A
// failed read sets readFailed, so later verdicts say ReadFailed rather than Damaged.
zip_int64_t Read(SourceState& state, void* data, zip_uint64_t length) {
  if (state.position >= state.size) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, state.size - state.position));
  const std::optional<std::size_t> got = (*state.readAt)(state.position, static_cast<char*>(data), want);
  if (!got) {
    state.readFailed = true;
    zip_error_set(&state.error, ZIP_ER_READ, EIO);
    return -1;
  }
  state.position += *got;
  return static_cast<zip_int64_t>(*got);
}

zip_int64_t Stat(SourceState& state, void* data, zip_uint64_t length) {
  zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &state.error);
  if (stat == nullptr) return -1;
  zip_stat_init(stat);
  stat->size = state.size;
  stat->valid |= ZIP_STAT_SIZE;
  return sizeof(zip_stat_t);
}

// libzip's source protocol: one callback answers every command.
zip_int64_t Answer(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  SourceState& state = *static_cast<SourceState*>(userdata);
  switch (command) {
    case ZIP_SOURCE_OPEN: state.position = 0; return 0;
    case ZIP_SOURCE_READ: return Read(state, data, length);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: return Stat(state, data, length);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&state.error, data, length);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to = zip_source_seek_compute_offset(state.position, state.size, data, length, &state.error);
      if (to < 0) return -1;
      state.position = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(state.position);
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
      zip_error_set(&state.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Reads entry `index` through, counting what it unpacks to in `total`.
// libzip compares the CRC-32 once the last byte is read.
ArchiveVerdict ReadEntryThrough(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const ArchiveLimits& limits,
                                std::uint64_t& total, std::vector<char>& buffer, const SourceState& state) {
  zip_file_t* entry = zip_fopen_index(archive, index, 0);
  // An entry that cannot be opened is Damaged, unless the source's read failed: then the bytes,
  // not the archive, are at fault.
  if (entry == nullptr) return state.readFailed ? ArchiveVerdict::ReadFailed : ArchiveVerdict::Damaged;
  ArchiveVerdict verdict = ArchiveVerdict::Sound;
  std::uint64_t read = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0) {
      verdict = state.readFailed ? ArchiveVerdict::ReadFailed : ArchiveVerdict::Damaged;
      break;
    }
    if (got == 0) break;
    read += static_cast<std::uint64_t>(got);
    total += static_cast<std::uint64_t>(got);
    // Checked after each piece against the bytes really unpacked, not the recorded sizes, so an
    // entry that misstates its size is still stopped at the limits.
    if (read > limits.maxEntryBytes || total > limits.maxUnpackedBytes) {
      verdict = ArchiveVerdict::TooLarge;
      break;
    }
    if (read > stat.size) {  // inflates to more than it says: its recorded size is false
      verdict = ArchiveVerdict::Damaged;
      break;
    }
  }
  // A failure at close counts only when the reading found nothing worse.
  if (zip_fclose(entry) != 0 && verdict == ArchiveVerdict::Sound) verdict = ArchiveVerdict::Damaged;
  // An entry that unpacks to fewer bytes than it records is Damaged too: read must equal stat.size
  // exactly.
  if (verdict == ArchiveVerdict::Sound && read != stat.size) verdict = ArchiveVerdict::Damaged;
  return verdict;
}

ArchiveVerdict CheckEntries(zip_t* archive, const ArchiveLimits& limits, const SourceState& state) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // An archive without entries is refused as NotWhole, and so is a count libzip cannot give.
  if (count <= 0) return ArchiveVerdict::NotWhole;
  if (static_cast<std::uint64_t>(count) > limits.maxEntries) return ArchiveVerdict::TooLarge;
  // The names and the recorded sizes first: an archive that says it is too
  // large, or names a place outside its folder, is refused unread.
  std::uint64_t recorded = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) return ArchiveVerdict::NotWhole;
    if ((stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) return ArchiveVerdict::NotWhole;
    if (!IsSafeEntryName(stat.name)) return ArchiveVerdict::UnsafeName;
    // recorded never exceeds maxUnpackedBytes here, so the subtraction cannot wrap. With a limit
    // of 100 and 70 already recorded, an entry may record at most 30.
    if (stat.size > limits.maxEntryBytes || stat.size > limits.maxUnpackedBytes - recorded) return ArchiveVerdict::TooLarge;
    recorded += stat.size;
  }
  std::vector<char> buffer(kInflateBufferBytes);
  std::uint64_t total = 0;
  // Once the first pass has passed, a second pass unpacks every entry. total counts the bytes of
  // all of them together against maxUnpackedBytes.
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) return ArchiveVerdict::NotWhole;
    const ArchiveVerdict verdict = ReadEntryThrough(archive, static_cast<zip_uint64_t>(i), stat, limits, total, buffer, state);
    if (verdict != ArchiveVerdict::Sound) return verdict;
  }
  return ArchiveVerdict::Sound;
}

}  // namespace

ArchiveVerdict CheckZipArchive(std::uint64_t size, const ReadAtFn& readAt, const ArchiveLimits& limits) {
  bool readFailed = false;
  // ReadExactly gives nothing both for a failed read and for an early end, so this wrapper records
  // whether a read failed.
  const ReadAtFn noting = [&](std::uint64_t offset, char* buffer, std::size_t count) {
    std::optional<std::size_t> got = readAt(offset, buffer, count);
    readFailed = readFailed || !got;
    return got;
  };
  const std::optional<std::uint64_t> recorded = RecordedEntryCount(size, noting);
  if (readFailed) return ArchiveVerdict::ReadFailed;
  // When no count is found, libzip judges the archive. A count over maxEntries is refused before
  // libzip reads the directory.
  if (recorded && *recorded > limits.maxEntries) return ArchiveVerdict::TooLarge;
  SourceState state;
  state.size = size;
  state.readAt = &readAt;
  zip_error_init(&state.error);
  zip_error_t error;
  zip_error_init(&error);
  // Stays NotWhole when the source cannot be made, or when libzip refuses the archive without a
  // read failure.
  ArchiveVerdict verdict = ArchiveVerdict::NotWhole;
  if (zip_source_t* source = zip_source_function_create(Answer, &state, &error)) {
    if (zip_t* archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error)) {
      verdict = CheckEntries(archive, limits, state);
      zip_discard(archive);  // frees the source as well
    } else {
      // When the open fails, the source is still this function's to free.
      zip_source_free(source);
      if (state.readFailed) verdict = ArchiveVerdict::ReadFailed;
    }
  }
  zip_error_fini(&error);
  zip_error_fini(&state.error);
  return verdict;
}

ArchiveVerdict CheckZipArchive(std::string_view bytes, const ArchiveLimits& limits) {
  return CheckZipArchive(bytes.size(), ReadFromMemory(bytes), limits);
}

}  // namespace update
