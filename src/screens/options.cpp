/*
 * Runs one frame of the options screen. The cursor moves over three rows, and a gated jump press
 * toggles sound or music or returns to the title. The menu keys are then re-armed, and the
 * backdrop is drawn with a text look for menu styles 0 and 1 or with skin pieces for style 2.
 * Toggles write p.Config directly, so the drawing later in the same frame already shows the new
 * state.
 */
#include "core/numbers.h"
#include "screens/backdrop.h"
#include "screens/menu_actions.h"
#include "screens/screens.h"
#include "services/draw.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

namespace {

void DrawOnOff(Program& p, int y, bool on) {
  const auto& pal = p.Gfx.Palette;
  DrawOutlinedText(p, 150, y, 14, pal[OutlineColour], on ? pal[OnColour] : pal[OffColour],
                   on ? "ON" : "OFF");
}

void DrawTextLook(Program& p) {
  const auto& pal = p.Gfx.Palette;
  if (p.Game.MenuStyle == 1) {
    // Style 1 covers the backdrop with a full-screen picture from the tile sheet at (224, 64)
    // before the text goes on top.
    BlockCopy(p.Gfx.ScreenBuffer, 0, 0, ScreenSize, ScreenSize, p.Gfx.TileSheet, 224, 64);
  }
  // Filled with whatever fill colour the title menu left: its cursor colour.
  FillCircle(p, 40, C16(170 + 20LL * p.Shell.MenuCursor), 5, pal[CursorColour]);
  const Colour outline = pal[OutlineColour];
  const Colour text = pal[TextColour];
  DrawOutlinedText(p, 80, 110, 18, outline, text, "Option");
  DrawOutlinedText(p, 60, 160, 14, outline, text, "SOUND");
  DrawOutlinedText(p, 60, 180, 14, outline, text, "BGM");
  // The values sit at x 150 on the rows of their labels; with cursor 2 the circle above lands at y
  // 210, beside "OK" at y 200.
  DrawOnOff(p, 160, p.Config.SoundOn);
  DrawOnOff(p, 180, p.Config.BgmOn);
  DrawOutlinedText(p, 60, 200, 14, outline, text, "OK");
}

void DrawSkinLook(Program& p) {
  const int16_t cursor = p.Shell.MenuCursor;
  const bool sound = p.Config.SoundOn;
  const bool bgm = p.Config.BgmOn;
  DrawSkinPiece(p, skin::Backdrop);
  DrawSkinPiece(p, skin::OptionsAtRest);
  // Only the chosen row gets a highlighted piece showing its current state; rows not chosen get an
  // off overlay only while their setting is off.
  if (cursor == 0) DrawSkinPiece(p, sound ? skin::SoundOnChosen : skin::SoundOffChosen);
  if (cursor == 1) DrawSkinPiece(p, bgm ? skin::MusicOnChosen : skin::MusicOffChosen);
  if (cursor == 2) DrawSkinPiece(p, skin::OptionsOk);
  if (!sound && cursor != 0) DrawSkinPiece(p, skin::SoundOff);
  if (!bgm && cursor != 1) DrawSkinPiece(p, skin::MusicOff);
}

}  // namespace

void OptionsStep(Program& p) {
  ShellState& s = p.Shell;
  Settings& cfg = p.Config;

  // With no availability test, all three rows can be reached.
  MoveMenuCursor(p, 3, nullptr, SoundName::Select);
  // Acts on the press; the switch comes before the sound, so turning the
  // effects off is already silent.
  if (GatedPress(p, cfg.KeyJump, 30)) {
    switch (s.MenuCursor) {
      case 0:
        cfg.SoundOn = !cfg.SoundOn;
        break;
      case 1:
        cfg.BgmOn = !cfg.BgmOn;
        break;
      case 2:
        s.Mode = GameMode::Title;
        s.MenuCursor = 3;  // back on the title's "Option" row
        break;
      default:
        break;
    }
    PlayMenuSound(p, SoundName::Accept);
  }
  RearmMenuKeys(p, true);

  DrawMenuBackdrop(p, -1);
  switch (p.Game.MenuStyle) {
    case 0:
    case 1:
      DrawTextLook(p);
      break;
    case 2:
      DrawSkinLook(p);
      break;
    default:
      break;  // the backdrop alone
  }
}

}  // namespace hop
