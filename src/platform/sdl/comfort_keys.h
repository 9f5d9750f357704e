// The window's own keys (fullscreen, window size, screenshots, the settings
// screen).
#pragma once

#include <array>
#include <cstdint>

namespace hop {

enum class ComfortKey {
  None,
  SettingsScreen,
  LibraryScreen,
  Fullscreen,
  Screenshot,
  Larger,
  Smaller
};

// The comfort a key going down asks for, given the held modifiers and the
// game's eight bound keys. A comfort is off when the game binds the key that
// makes it one: the function key itself, or the modifier of a combination.
ComfortKey ComfortKeyOf(int vk, bool alt, bool ctrl, const std::array<int16_t, 8>& bound);

}  // namespace hop
