// Lowercase hexadecimal, as digests, hashes and bytes in text files are
// written and read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hop {

inline constexpr char HexDigits[] = "0123456789abcdef";

// Two digits a byte.
inline std::string HexOfBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += HexDigits[b >> 4];
    out += HexDigits[b & 0xF];
  }
  return out;
}

// The low `digits` hex digits of `value`, zeros in front.
inline std::string HexOfNumber(uint64_t value, int digits) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4) {
    out[static_cast<size_t>(i)] = HexDigits[value & 0xF];
  }
  return out;
}

// The value of a lowercase hex digit; -1 for any other character.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether `text` is `digits` lowercase hex digits.
inline bool IsHexOfLength(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (HexDigitValue(c) < 0) return false;
  }
  return true;
}

// The bytes that lowercase hex, two digits a byte, spells; nothing for any
// other text.
inline std::optional<std::string> BytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

}  // namespace hop
