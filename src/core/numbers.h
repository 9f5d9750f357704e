// Checked integer fields and the number rules every subsystem shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace hop {

// Thrown when a value leaves the range of the field it is stored in. A frame
// step that throws is cut short for that frame; a load that throws fails with
// the loader's message.
class Overflow : public std::runtime_error {
 public:
  explicit Overflow(const std::string& what) : std::runtime_error(what) {}
};

// Stores v into a 16-bit signed field, or fails.
inline int16_t C16(long long v) {
  if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) {
    throw Overflow("16-bit overflow (" + std::to_string(v) + ")");
  }
  return static_cast<int16_t>(v);
}

// Stores v into a 32-bit signed field, or fails.
inline int32_t C32(long long v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    throw Overflow("32-bit overflow (" + std::to_string(v) + ")");
  }
  return static_cast<int32_t>(v);
}

// Fractional to integer conversion: nearest, ties to even. Fails when the
// result does not fit a 16-bit field.
inline int16_t Round16(double v) {
  if (!std::isfinite(v)) throw Overflow("16-bit overflow (not a finite number)");
  double r = std::nearbyint(v);  // default rounding mode is to nearest, ties to even
  if (r < -32768.0 || r > 32767.0) throw Overflow("16-bit overflow (" + std::to_string(r) + ")");
  return static_cast<int16_t>(r);
}

// Integer division truncating toward zero, and the remainder with the sign of
// the dividend: what C++ gives, named for the rules that depend on it.
inline int DivTrunc(int a, int b) { return a / b; }
inline int ModSigned(int a, int b) { return a % b; }

// Sign of v: -1, 0 or 1.
inline int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace hop
