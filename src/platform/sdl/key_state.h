// The keyboard as the program queries it: per key code, "down now, or
// pressed since the previous query of this key", built from key events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hop {

class KeyState {
 public:
  // A physical key (SDL scancode) went down or up. Repeats of a key that is
  // already down change nothing.
  void Press(int scancode);
  void Release(int scancode);
  // Every key goes up (the window lost the keyboard). Presses stay recorded.
  void ReleaseAll();
  // The key codes a gamepad holds down now; a code newly held reads as
  // pressed, as a key going down does.
  void SetPadKeys(const std::array<bool, 256>& down);
  // Key code 0..255: down now, or pressed since the previous query of this
  // code. Clears that record for the code.
  bool Query(int vk);
  // Down now, on the keyboard or a gamepad; the record of a press is kept.
  bool Held(int vk) const {
    if (vk < 0 || vk > 255) return false;
    const auto k = static_cast<size_t>(vk);
    return downCount_[k] > 0 || padDown_[k];
  }

 private:
  static constexpr int Scancodes = 512;
  void ForEachCode(int scancode, int delta);
  std::array<bool, Scancodes> physical_{};
  // Several keys can share a code (both shifts, both enter keys), so a code
  // is down while any of its keys is.
  std::array<uint8_t, 256> downCount_{};
  std::array<bool, 256> pressed_{};
  std::array<bool, 256> padDown_{};
};

}  // namespace hop
