#include "screens/screens.h"
#include "services/draw.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

void PauseStep(Program& p) {
  ShellState& s = p.Shell;
  const Settings& cfg = p.Config;

  // Back to the title: the round is abandoned and its paused music left alone.
  if (GatedPress(p, cfg.KeyJump, 30)) {
    s.Mode = GameMode::Title;
    PlaySound(p, SoundName::Accept);
  }
  // Resume; checked last, so it wins when both keys act in one frame.
  if (GatedPress(p, cfg.KeyPause, 30)) {
    s.Mode = GameMode::Playing;
    ResumeMusic(p);
    PlaySound(p, SoundName::Accept);
  }
  RearmKey(p, cfg.KeyPause);
  RearmKey(p, cfg.KeyJump);

  DrawViewport(p);
  DrawActors(p);
  const auto& pal = p.Gfx.Palette;
  const Colour outline = pal[OutlineColour];
  const Colour text = pal[TextColour];
  DrawOutlinedText(p, 90, 5, 16, outline, text, "Pause");
  FillBox(p, 0, 140, 224, 200, pal[PanelColour]);
  FillBox(p, 0, 139, 224, 140, outline);
  FillBox(p, 0, 200, 224, 201, outline);
  DrawOutlinedText(p, 20, 150, 14, outline, text, "PauseKey : Resume");
  DrawOutlinedText(p, 20, 170, 14, outline, text, "JumpKey  : Return Main");
}

}  // namespace hop
