// Whole numbers written as text: settings, comfort and command-line values.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace hop {

// The number `text` spells in decimal digits, when it lies between `min` and
// `max`; nothing otherwise. The whole text is the number: no blanks, no '+',
// and a leading '-' only where the range holds negative numbers. Leading
// zeros are allowed ("0099" is 99).
inline std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min = 0,
                                               int64_t max = std::numeric_limits<int64_t>::max()) {
  // from_chars takes a minus itself; "-0" would otherwise pass for a count.
  if (text.empty() || (text.front() == '-' && min >= 0)) return std::nullopt;
  int64_t value = 0;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || end != last || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace hop
