// File names are UTF-8 text throughout the program. These convert them to
// the library's path type and back as UTF-8, never through the C library's
// locale, which on Windows is not UTF-8 (there the path type holds UTF-16).
#pragma once

#include <filesystem>
#include <string>

namespace hop {

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string TextOf(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// With "/" between the parts on every system.
inline std::string GenericTextOf(const std::filesystem::path& path) {
  std::u8string s = path.generic_u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace hop
