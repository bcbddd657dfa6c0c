// The maker's signature of an update archive: Ed25519 (libsodium), checked with a public key the caller carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "update/read_at.h"

namespace update {

inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;
// A signature lies beside what it signs: the archive's address (or file name) with this added.
inline constexpr std::string_view kSignatureSuffix = ".sig";

// The public half of the maker's signing key. The program carries its own
// (resources/update_key.h); tests pass keys of their own.
struct PublicKey {
  std::array<unsigned char, kPublicKeyBytes> bytes{};
};

// The key that a key file's text holds (tools/sign-update writes them):
// blank lines and lines starting with "#" aside, exactly one line of 64
// hexadecimal digits, either case, with blanks or a CR around it allowed.
// Nothing for any other text.
std::optional<PublicKey> ParsePublicKey(std::string_view text);

// What the check of a signature found; only Valid lets the signed bytes be kept.
enum class [[nodiscard]] SignatureVerdict {
  Valid,       // made by the key's secret half over exactly these bytes
  Missing,     // no signature could be had: the server had none, or its exchange failed
  Malformed,   // not exactly kSignatureBytes bytes (cut short, or something else)
  Mismatch,    // does not verify: other bytes than those signed, or another key
  ReadFailed,  // the signed bytes could not be read back
};

// The enumerator's name, for test messages and diagnostics.
const char* SignatureVerdictName(SignatureVerdict verdict);

// Whether `signature` is the Ed25519ph signature (RFC 8032: Ed25519 over
// the SHA-512 of the message, libsodium's multi-part form) that the secret
// half of `key` made over the `size` bytes `read` gives from offset 0. The
// bytes are read in pieces, never held whole: an archive of any size is
// checked in constant memory. Valid, Malformed, Mismatch or ReadFailed.
SignatureVerdict VerifySignature(const PublicKey& key, std::string_view signature, std::uint64_t size,
                                 const ReadAtFn& read);

}  // namespace update
