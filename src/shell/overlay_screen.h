// The frame every comfort screen stands in (F1, F2, any later one): opening
// it freezes the round's picture, the cursor starts on the first row, keys
// read as presses (edges of QueryKey, never through the game's key gates),
// and closing gives the game its frame back with what was pressed spent. A
// screen's own code is then only its rows, its drawing and its actions.
#pragma once

#include <array>

#include "core/program.h"

namespace hop {

// The keys pressed since the screen's previous pass.
struct OverlayKeys {
  std::array<bool, 256> Pressed{};
  int FirstPressed = 0;  // the lowest code pressed, or 0

  bool operator[](int vk) const { return vk > 0 && vk < 256 && Pressed[static_cast<size_t>(vk)]; }
  // A fixed key, or the game key bound to the same move (0: none bound).
  bool Hit(int fixed, int bound) const { return (*this)[fixed] || (*this)[bound]; }
};

// Shows the screen over the frame on screen now; keys already down are not
// presses on it.
void OpenOverlay(Program& p, OverlayScreen& s);
// Gives the game back its frame and fill colour; keys pressed on the screen
// then read released, so they never reach the game.
void CloseOverlay(Program& p, OverlayScreen& s);
// This pass's presses; remembers which keys are down for the next.
OverlayKeys ReadOverlayKeys(Program& p, OverlayScreen& s);
// Keys down now are not presses (after something else took the keys for a
// while, as a watched run does).
void ForgetKeysDown(Program& p, OverlayScreen& s);
// Up and Down (or the keys bound to them) move the cursor among `rows`,
// wrapping round; true when one of them did. No rows: nothing moves.
bool MoveOverlayCursor(OverlayScreen& s, const OverlayKeys& keys, const Settings& bound, int rows);

}  // namespace hop
