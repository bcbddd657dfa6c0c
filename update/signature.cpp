// Key files and Ed25519ph verification through libsodium.
#include "update/signature.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "text/ascii.h"

namespace update {
namespace {

// Pieces in which the signed bytes are read back and hashed.
constexpr std::size_t kReadPieceBytes = 64 * 1024;

// Blanks that may surround a key line. CR is among them, so a key file with CRLF line ends trims
// down to the bare digits.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// Takes exactly two digits a byte, the high half first: "a0" gives 10 * 16 + 0 = 160. Any other
// length gives nothing, and so does any character for which HexDigitValue gives a negative value.
std::optional<PublicKey> KeyFromHex(std::string_view hex) {
  if (hex.size() != 2 * kPublicKeyBytes) return std::nullopt;
  PublicKey key;
  for (std::size_t i = 0; i < kPublicKeyBytes; ++i) {
    const int high = text::HexDigitValue(hex[2 * i]);
    const int low = text::HexDigitValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key.bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return key;
}

}  // namespace

std::optional<PublicKey> ParsePublicKey(std::string_view text) {
  std::optional<PublicKey> found;
  bool seen = false;
  // Walks the text line by line. The last line needs no newline: when none is found, the whole
  // rest is taken as the line.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (seen) return std::nullopt;  // a second key line: which one was meant is unknown
    seen = true;
    found = KeyFromHex(line);
    if (!found) return std::nullopt;
  }
  // Also nothing for text with no key line at all, such as empty text or text of only blanks and
  // comments.
  return found;
}

const char* SignatureVerdictName(SignatureVerdict verdict) {
  switch (verdict) {
    case SignatureVerdict::Valid: return "Valid";
    case SignatureVerdict::Missing: return "Missing";
    case SignatureVerdict::Malformed: return "Malformed";
    case SignatureVerdict::Mismatch: return "Mismatch";
    case SignatureVerdict::ReadFailed: return "ReadFailed";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

SignatureVerdict VerifySignature(const PublicKey& key, std::string_view signature, std::uint64_t size,
                                 const ReadAtFn& read) {
  // The length is checked before the library is touched, so a cut-short signature is Malformed
  // even when libsodium cannot start.
  if (signature.size() != kSignatureBytes) return SignatureVerdict::Malformed;
  // Without a working library nothing can be shown to be the maker's.
  if (sodium_init() < 0) return SignatureVerdict::Mismatch;
  crypto_sign_state state;
  crypto_sign_init(&state);
  std::vector<char> piece(kReadPieceBytes);
  // Hashes the bytes in pieces of at most kReadPieceBytes: a size of 100000 is read as 65536
  // bytes, then 34464. A short read only moves the offset less, and the loop asks again for the
  // rest.
  for (std::uint64_t offset = 0; offset < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - offset));
    const std::optional<std::size_t> got = read(offset, piece.data(), want);
    if (!got) return SignatureVerdict::ReadFailed;
    // Fewer bytes than `size` promised: the signed bytes are not all there.
    if (*got == 0) return SignatureVerdict::ReadFailed;
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), *got);
    offset += *got;
  }
  // libsodium takes the signature as unsigned bytes. Its length was checked above, so the copy
  // fills the array exactly.
  std::array<unsigned char, kSignatureBytes> bytes;
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return crypto_sign_final_verify(&state, bytes.data(), key.bytes.data()) == 0 ? SignatureVerdict::Valid
                                                                              : SignatureVerdict::Mismatch;
}

}  // namespace update
