/*
 * Runs the round-end sequence one frame at a time. Enter turns a triggered clear, time-up or miss
 * into its shown mode once and stamps EndFrame. Every later stage is timed from EndFrame: the
 * panel opens from 31 frames on, the menu fades in from 46 and takes keys from 51, and after 500
 * frames the mode returns to the title by itself. During a defeat the player's body keeps moving
 * and the enemies keep running; after a clear neither is stepped.
 */
#include <string>

#include "core/numbers.h"
#include "play/enemies.h"
#include "play/player.h"
#include "play/round.h"
#include "play/save_file.h"
#include "screens/menu_actions.h"
#include "screens/screens.h"
#include "services/draw.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

namespace {

// The defeated player's frame and launch; the launch speed is base - 0..4.
void Defeat(Program& p, GameMode shown, int base) {
  p.Shell.Mode = shown;
  p.End.EndFrame = p.Shell.FrameCount;
  p.Hero.PlayerFrame = 6;
  // For example, base -6 and a draw of 0.5 give Round16(-2.0) = -2, so PlayerVY starts at -8.
  p.Hero.PlayerVY = Add16(Round16(-4.0 * p.Shell.Random.Next()), base);
  PlaySound(p, SoundName::GameOver);
  StopSound(p, SoundName::Music);
  p.End.CurtainOffset = 0;
  p.End.FadeStep = 0;
}

void Enter(Program& p) {
  switch (p.Shell.Mode) {
    case GameMode::ClearTriggered:
      p.Shell.Mode = GameMode::ClearShown;
      // Stamped 30 frames ahead, so after a clear every stage comes 30 frames later than after a
      // defeat.
      p.End.EndFrame = C32(p.Shell.FrameCount + 30LL);
      p.Shell.MenuCursor = 0;
      PlaySound(p, SoundName::Clear);
      StopSound(p, SoundName::Music);
      p.End.CurtainOffset = 0;
      p.End.FadeStep = 0;
      // A cleared round leaves no save file behind. A failed deletion cuts
      // this call short; the mode is already shown, so the sequence goes on.
      if (SaveExists(p)) DeleteSaveFile(p);
      break;
    case GameMode::TimeUpTriggered:
      Defeat(p, GameMode::TimeUpShown, -4);
      break;
    case GameMode::MissTriggered:
      Defeat(p, GameMode::MissShown, -6);
      break;
    default:
      break;
  }
}

// The menu's keys; its cursor moves sound like choices.
void MenuKeys(Program& p) {
  ShellState& s = p.Shell;
  const Settings& keys = p.Config;
  // Passing SaveExists as the row-one test keeps the cursor off "Load" while no save file exists.
  MoveMenuCursor(p, 3, SaveExists, SoundName::Accept);
  ArmConfirm(p, keys.KeyJump);
  if (!ConfirmReleased(p, keys.KeyJump)) return;
  switch (s.MenuCursor) {
    case 0:  // "ReStart"
      StartRoundFromMenu(p, false);
      break;
    case 1:  // "Load"
      StartRoundFromMenu(p, true);
      break;
    case 2:  // "Return Main"
      s.Mode = GameMode::Title;
      // Gate 0 drops the armed value 1, so ConfirmReleased reads false for the jump key until it
      // is armed again.
      SetGate(p, keys.KeyJump, 0);
      s.MenuCursor = 0;
      PlayMenuSound(p, SoundName::Accept);
      break;
    default:
      break;
  }
}

void DrawPanel(Program& p) {
  const auto& pal = p.Gfx.Palette;
  const int c = p.End.CurtainOffset;
  // The panel spans rows 180 - c to 180 + c, and each outline band is two rows thick because of
  // FillBox's inclusive corners; at its final c of 38 the panel covers rows 142 to 218.
  FillBox(p, 0, 180 - c, 224, 180 + c, pal[PanelColour]);
  FillBox(p, 0, 180 - c, 224, 179 - c, pal[OutlineColour]);
  FillBox(p, 0, 179 + c, 224, 180 + c, pal[OutlineColour]);
}

void DrawMenu(Program& p) {
  const auto& pal = p.Gfx.Palette;
  const int step = p.End.FadeStep;
  auto faded = [&](PaletteRole role) { return BlendColour(pal[role], pal[PanelColour], step); };
  const Colour cursor = faded(CursorColour);
  // Setting the fill colour makes the inside of the cursor disc match its faded outline.
  p.Gfx.FillColour = cursor;
  FillCircle(p, 60, C16(160 + 20LL * p.Shell.MenuCursor), 5, cursor);
  const Colour outline = faded(OutlineColour);
  const Colour text = faded(TextColour);
  DrawOutlinedText(p, 80, 150, 14, outline, text, "ReStart");
  DrawOutlinedText(p, 80, 170, 14, outline, SaveExists(p) ? text : faded(DisabledColour), "Load");
  DrawOutlinedText(p, 80, 190, 14, outline, text, "Return Main");
}

void DrawCaption(Program& p) {
  const auto& pal = p.Gfx.Palette;
  const Colour outline = pal[OutlineColour];
  const Colour text = pal[TextColour];
  switch (p.Shell.Mode) {
    case GameMode::ClearShown:
      DrawOutlinedText(p, 50, 50, 40, outline, text, "Clear");
      break;
    case GameMode::TimeUpShown:
      DrawOutlinedText(p, 5, 70, 34, outline, text, "Time Over");
      break;
    case GameMode::MissShown:
      DrawOutlinedText(p, 50, 50, 40, outline, text, "Miss !");
      break;
    default:
      break;  // the sequence was left in this frame
  }
}

}  // namespace

void EndStep(Program& p) {
  Enter(p);

  if (p.Shell.Mode == GameMode::TimeUpShown || p.Shell.Mode == GameMode::MissShown) {
    MovePlayerBody(p, true);
    RunEnemies(p, false);
  }

  DrawViewport(p);
  DrawActors(p);

  // Times are compared in 64 bits: only stored fields carry a range.
  const long long e = p.End.EndFrame;
  const long long f = p.Shell.FrameCount;
  if (e + 500 < f) p.Shell.Mode = GameMode::Title;

  if (e + 30 < f) {
    // The curtain grows from f = e + 31 through e + 49: 19 steps of 2 leave CurtainOffset at 38.
    if (f < e + 50) p.End.CurtainOffset = C16(p.End.CurtainOffset + 2LL);
    DrawPanel(p);
    if (e + 50 < f) MenuKeys(p);
    RearmMenuKeys(p, true);
  }

  if (e + 45 < f) {
    // The fade steps from f = e + 46 through e + 60. Those 15 steps take FadeStep from 0 to 15,
    // where BlendColour returns the role colour itself; at 0 it returns the panel colour.
    if (f <= e + 60) p.End.FadeStep = C16(p.End.FadeStep + 1LL);
    DrawMenu(p);
  }

  const auto& pal = p.Gfx.Palette;
  DrawOutlinedText(p, 60, 5, 16, pal[OutlineColour], pal[TextColour],
                   "Time:" + std::to_string(p.Hero.TimeLeft));
  DrawCaption(p);
}

}  // namespace hop
