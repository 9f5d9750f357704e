/*
 * Menu helpers: starting a round, moving a cursor that wraps around and may skip row one, and
 * re-arming menu keys so that held keys need a fresh press.
 */
#include "screens/menu_actions.h"

#include "core/numbers.h"
#include "play/round.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

// When StartRound fails, nothing else changes and the menu stays where it is.
void StartRoundFromMenu(Program& p, bool resume) {
  if (!StartRound(p, resume)) return;
  p.Shell.RoundsBegun++;
  p.Shell.RoundResumed = resume;
  SetGate(p, p.Config.KeyJump, 0);
  p.Shell.Mode = GameMode::Playing;
  PlayMenuSound(p, SoundName::Accept);
}

// With rows 3 and row one unavailable, Down goes from 0 to 2 (1 is skipped) and then from 2 to 0.
// Up goes from 0 to 2 and then from 2 to 0, skipping 1. A null `rowOneAvailable` means row one is
// always available.
void MoveMenuCursor(Program& p, int rows, bool (*rowOneAvailable)(Program&), SoundName sound) {
  ShellState& s = p.Shell;
  const Settings& keys = p.Config;
  if (GatedPress(p, keys.KeyDown, 10)) {
    s.MenuCursor = C16(s.MenuCursor + 1LL);
    if (s.MenuCursor == 1 && rowOneAvailable && !rowOneAvailable(p)) s.MenuCursor = 2;
    if (s.MenuCursor == rows) s.MenuCursor = 0;
    PlayMenuSound(p, sound);
  }
  if (GatedPress(p, keys.KeyUp, 10)) {
    s.MenuCursor = C16(s.MenuCursor - 1LL);
    if (s.MenuCursor == 1 && rowOneAvailable && !rowOneAvailable(p)) s.MenuCursor = 0;
    if (s.MenuCursor == -1) s.MenuCursor = static_cast<int16_t>(rows - 1);
    PlayMenuSound(p, sound);
  }
}

void RearmMenuKeys(Program& p, bool saveKey) {
  const Settings& keys = p.Config;
  RearmKey(p, keys.KeyJump);
  RearmKey(p, keys.KeyUp);
  RearmKey(p, keys.KeyDown);
  if (saveKey) RearmKey(p, keys.KeySave);
}

}  // namespace hop
