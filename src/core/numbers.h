// Checked integer fields and the number rules every subsystem shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/message_text.h"

namespace hop {

// Thrown when a value leaves the range of the field it is stored in. A frame
// step that throws is cut short for that frame; a load that throws fails with
// the loader's message.
class Overflow : public std::runtime_error {
 public:
  explicit Overflow(MessageText text) : std::runtime_error(Render(text)), text_(std::move(text)) {}
  const MessageText& Text() const { return text_; }

 private:
  MessageText text_;
};

// The failures, kept out of line: the checks below sit in every frame
// step's arithmetic, and a check that inlines costs two compares.
[[noreturn, gnu::cold, gnu::noinline]] inline void FailOverflow(const char* pattern, long long v) {
  throw Overflow(Say(pattern, {Value(v)}));
}

// Stores v into a 16-bit signed field, or fails.
inline int16_t C16(long long v) {
  if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
      [[unlikely]] {
    FailOverflow("16-bit overflow ({0})", v);
  }
  return static_cast<int16_t>(v);
}

// Stores v into a 32-bit signed field, or fails.
inline int32_t C32(long long v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      [[unlikely]] {
    FailOverflow("32-bit overflow ({0})", v);
  }
  return static_cast<int32_t>(v);
}

// A byte field: 0 to 255, or fails.
inline uint8_t C8(long long v) {
  if (v < 0 || v > 255) [[unlikely]]
    FailOverflow("byte overflow ({0})", v);
  return static_cast<uint8_t>(v);
}

// Sums and negations of stored values are operations of the field's width:
// PlayerX + 31 fails when it leaves 16 bits, like every store into a
// coordinate.
inline int16_t Add16(long long a, long long b) { return C16(a + b); }
inline int16_t Neg16(long long v) { return C16(-v); }
inline int32_t Add32(long long a, long long b) { return C32(a + b); }

// The last used index of a table, refused when it lies beyond the capacity
// (the table has no such entry).
inline int LastIndex(int16_t last, int capacity) {
  if (last >= capacity) throw std::out_of_range("enemy index beyond the table");
  return last;
}

// Fractional to integer conversion: nearest, ties to even. Fails when the
// result does not fit a 16-bit field.
inline int16_t Round16(double v) {
  if (!std::isfinite(v)) throw Overflow(Say("16-bit overflow (not a finite number)"));
  double r = std::nearbyint(v);  // default rounding mode is to nearest, ties to even
  if (r < -32768.0 || r > 32767.0)
    throw Overflow(Say("16-bit overflow ({0})", {Value(std::to_string(r))}));
  return static_cast<int16_t>(r);
}

// Integer division truncating toward zero, and the remainder with the sign of
// the dividend: what C++ gives, named for the rules that depend on it.
inline int DivTrunc(int a, int b) { return a / b; }
inline int ModSigned(int a, int b) { return a % b; }

// Sign of v: -1, 0 or 1.
inline int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace hop
