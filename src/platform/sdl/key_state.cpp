/*
 * Turns scancode events into per-code state. physical_ ignores repeats, downCount_ counts the keys
 * holding each code, pressed_ keeps a press until Query reads it, and padDown_ holds the gamepad's
 * latest snapshot.
 */
#include "platform/sdl/key_state.h"

#include "platform/sdl/key_map.h"

namespace hop {

// A key counts towards its own code and its side-less one: left shift raises 160 and also 16. A
// key with no code (-1) is skipped.
void KeyState::ForEachCode(int scancode, int delta) {
  int codes[2] = {VirtualKeyOfScancode(scancode), -1};
  codes[1] = GenericVirtualKey(codes[0]);
  for (int vk : codes) {
    if (vk < 0 || vk > 255) continue;
    downCount_[vk] = static_cast<uint8_t>(downCount_[vk] + delta);
    if (delta > 0) pressed_[vk] = true;
  }
}

void KeyState::Press(int scancode) {
  // Because of physical_, a repeated press raises a code's count only once.
  if (scancode < 0 || scancode >= Scancodes || physical_[scancode]) return;
  physical_[scancode] = true;
  ForEachCode(scancode, +1);
}

void KeyState::Release(int scancode) {
  if (scancode < 0 || scancode >= Scancodes || !physical_[scancode]) return;
  physical_[scancode] = false;
  ForEachCode(scancode, -1);
}

// pressed_ is kept, so a press made just before focus was lost still reads as true.
void KeyState::ReleaseAll() {
  physical_.fill(false);
  downCount_.fill(0);
}

void KeyState::SetPadKeys(const std::array<bool, 256>& down) {
  for (size_t vk = 0; vk < down.size(); ++vk) {
    // Only a code that was up in the previous snapshot counts as a new press.
    if (down[vk] && !padDown_[vk]) pressed_[vk] = true;
  }
  padDown_ = down;
}

bool KeyState::Query(int vk) {
  if (vk < 0 || vk > 255) return false;
  bool result = downCount_[vk] > 0 || padDown_[vk] || pressed_[vk];
  pressed_[vk] = false;
  return result;
}

}  // namespace hop
