/*
 * Keeps an overlay screen's frame and key state. Opening saves the frame and fill colour now on
 * screen and records which keys are down. Each read then counts only keys that went down since the
 * previous read. Closing puts the saved frame back.
 */
#include "shell/overlay_screen.h"

#include "core/virtual_keys.h"

namespace hop {

void ForgetKeysDown(Program& p, OverlayScreen& s) {
  // Covers codes 1 to 255, the range ReadOverlayKeys reads, so a key held while the screen opens
  // does not count as a press on it.
  for (int vk = 1; vk < 256; ++vk) s.WasDown[static_cast<size_t>(vk)] = p.Sys.QueryKey(vk);
}

void OpenOverlay(Program& p, OverlayScreen& s) {
  s.Open = true;
  s.Row = 0;
  s.FrozenFrame = p.Gfx.ScreenBuffer;
  s.FrozenFill = p.Gfx.FillColour;
  ForgetKeysDown(p, s);
}

void CloseOverlay(Program& p, OverlayScreen& s) {
  s.Open = false;
  p.Gfx.ScreenBuffer = s.FrozenFrame;
  p.Gfx.FillColour = s.FrozenFill;
  s.FrozenFrame = Surface{};
  // Queries every key once more and drops the answers; by the header's rule, this makes keys
  // pressed on the screen read released to the game.
  for (int vk = 1; vk < 256; ++vk) p.Sys.QueryKey(vk);
}

OverlayKeys ReadOverlayKeys(Program& p, OverlayScreen& s) {
  OverlayKeys keys;
  for (int vk = 1; vk < 256; ++vk) {
    const auto i = static_cast<size_t>(vk);
    const bool down = p.Sys.QueryKey(vk);
    // A press is a key down now that was up at the previous read, so a held key counts once.
    keys.Pressed[i] = down && !s.WasDown[i];
    s.WasDown[i] = down;
    if (keys.Pressed[i] && keys.FirstPressed == 0) keys.FirstPressed = vk;
  }
  return keys;
}

bool MoveOverlayCursor(OverlayScreen& s, const OverlayKeys& keys, const Settings& bound, int rows) {
  if (rows <= 0) return false;
  if (keys.Hit(vk::Up, bound.KeyUp)) {
    // Adding rows - 1 keeps the sum non-negative before the modulo: with 5 rows, Up from row 0
    // gives (0 + 4) % 5 = 4.
    s.Row = (s.Row + rows - 1) % rows;
  } else if (keys.Hit(vk::Down, bound.KeyDown)) {
    s.Row = (s.Row + 1) % rows;
  } else {
    return false;
  }
  return true;
}

}  // namespace hop
