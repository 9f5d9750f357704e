// A count of passes as the seconds they last at full speed (25 ms a pass),
// with two decimals: "1.25". A half hundredth (an odd count) goes to the
// even hundredth, as the game's own conversions round.
#pragma once

#include <cstdint>
#include <string>

namespace hop {

inline std::string PassesAsSeconds(int64_t passes) {
  const bool negative = passes < 0;
  const uint64_t n = negative ? 0 - static_cast<uint64_t>(passes) : static_cast<uint64_t>(passes);
  const uint64_t millis = n * 25;
  uint64_t hundredths = millis / 10;
  if (millis % 10 == 5 && hundredths % 2 == 1) ++hundredths;
  const uint64_t rest = hundredths % 100;
  return std::string(negative ? "-" : "") + std::to_string(hundredths / 100) + "." +
         (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace hop
