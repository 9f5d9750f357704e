/*
 * Hashes the bytes with Nettle's SHA-256 and returns the 32-byte digest as 64 lowercase hex
 * digits, high nibble of each byte first.
 */
#include <nettle/sha2.h>

#include <array>
#include <cstdint>

#include "platform/digest.h"

namespace hop {

std::string Sha256Hex(const std::string& bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&ctx, digest.size(), digest.data());
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += Hex[b >> 4];
    out += Hex[b & 0xF];
  }
  return out;
}

}  // namespace hop
