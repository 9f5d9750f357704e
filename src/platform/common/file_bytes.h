// Numbers and tags read at a place in a file's bytes, as the sound readers
// meet them. The caller checks that the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hop::file_bytes {

inline uint8_t Byte(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]); }
inline uint32_t Le16(const std::string& b, size_t at) {
  return Byte(b, at) | static_cast<uint32_t>(Byte(b, at + 1)) << 8;
}
inline uint32_t Le32(const std::string& b, size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}
inline uint32_t Be16(const std::string& b, size_t at) {
  return static_cast<uint32_t>(Byte(b, at)) << 8 | Byte(b, at + 1);
}
inline uint32_t Be32(const std::string& b, size_t at) {
  return Be16(b, at) << 16 | Be16(b, at + 2);
}
// Whether the `n` bytes of `tag` stand at `at` (false where the file ends first).
inline bool StartsWith(const std::string& b, size_t at, const char* tag, size_t n) {
  return b.size() >= at && b.size() - at >= n && b.compare(at, n, tag) == 0;
}

}  // namespace hop::file_bytes
