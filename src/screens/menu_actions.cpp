#include "screens/menu_actions.h"

#include "play/round.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

void StartRoundFromMenu(Program& p, bool resume) {
  if (!StartRound(p, resume)) return;
  SetGate(p, p.Config.KeyJump, 0);
  p.Shell.Mode = GameMode::Playing;
  PlayMenuSound(p, "SFX_Accept");
}

}  // namespace hop
