// A throw-away signing key of the test's own, made with libsodium, and the signatures it makes.
#pragma once

#include <sodium.h>

#include <string>

#include "update/signature.h"

namespace testing_update {

// A fresh Ed25519 key pair; Sign makes the signature the maker's tools
// make (tools/sign-update: Ed25519ph, libsodium's multi-part form).
class TestSigner {
 public:
  TestSigner() {
    if (sodium_init() < 0) return;
    crypto_sign_keypair(m_key.bytes.data(), m_secret);
  }

  const update::PublicKey& Key() const { return m_key; }

  std::string Sign(const std::string& bytes) const {
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_final_create(&state, signature, nullptr, m_secret);
    return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
  }

 private:
  update::PublicKey m_key;
  unsigned char m_secret[crypto_sign_SECRETKEYBYTES] = {};
};

}  // namespace testing_update
