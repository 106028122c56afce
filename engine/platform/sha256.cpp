/*
 * Wraps an OpenSSL digest context: the constructor starts it, updates feed it in order, and a
 * finish call ends it. An OpenSSL failure aborts, so callers have no error to check.
 */
#include "engine/platform/sha256.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace engine::platform {

namespace {
EVP_MD_CTX* ctx_of(void* p) {
  return static_cast<EVP_MD_CTX*>(p);
}
[[noreturn]] void openssl_broken() {
  std::fputs("fatal: OpenSSL SHA-256 failed\n", stderr);
  std::abort();
}
}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_of(ctx_), EVP_sha256(), nullptr) != 1) {
    openssl_broken();
  }
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(ctx_of(ctx_));
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(ctx_of(ctx_), bytes.data(), bytes.size()) != 1) openssl_broken();
}

void Sha256::update(std::string_view bytes) {
  // The explicit byte span selects the other overload; without it this one would have no path to
  // OpenSSL.
  update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int len = 0;
  // Finalising ends the context, so neither update nor a second finish may follow.
  if (EVP_DigestFinal_ex(ctx_of(ctx_), digest.data(), &len) != 1 || len != 32) openssl_broken();
  return digest;
}

std::string Sha256::finish_hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : finish()) {
    // High half first: 0xA5 gives "a5".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes);
  return sha.finish_hex();
}

}  // namespace engine::platform
