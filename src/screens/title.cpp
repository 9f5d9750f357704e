#include <optional>
#include <string>

#include "core/numbers.h"
#include "core/utf8.h"
#include "game/loader.h"
#include "play/round.h"
#include "play/save_file.h"
#include "screens/backdrop.h"
#include "screens/menu_actions.h"
#include "screens/screens.h"
#include "services/draw.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

namespace {

constexpr uint32_t ExitWaitMillis = 500;

// Characters as the title's width rule counts them: UTF-16 units, so a
// character outside the basic plane counts twice. Counting stops where any
// larger count overflows the rule's 16-bit position just the same: a title
// of megabytes costs no more a frame than one of a line.
long long TitleLength(const std::string& utf8) {
  constexpr long long Overflowing = (120 + 32768) / 12 + 1;
  long long n = 0;
  for (size_t i = 0; i < utf8.size() && n < Overflowing;) {
    std::optional<char32_t> cp = NextCodePoint(utf8, i);
    if (!cp) {
      ++i;  // not reached: the title was decoded
      continue;
    }
    n += *cp > 0xFFFF ? 2 : 1;
  }
  return n;
}

// "Load" can be chosen only with a game loaded and its save file present.
bool LoadRowAvailable(Program& p) { return p.Shell.GameLoaded == 1 && SaveExists(p); }

void RunTitleAction(Program& p) {
  ShellState& s = p.Shell;
  switch (s.MenuCursor) {
    case 0:  // "Start"
      if (s.GameLoaded == 1) StartRoundFromMenu(p, false);
      break;
    case 1:  // "Load": availability was checked when the cursor came here
      StartRoundFromMenu(p, true);
      break;
    case 2:  // "Open"
      LoadGame(p, "");
      break;
    case 3:  // "Option"
      s.Mode = GameMode::Options;
      s.MenuCursor = 0;
      PlayMenuSound(p, SoundName::Accept);
      break;
    case 4:  // "Exit"
      s.Mode = GameMode::Quitting;
      PlayMenuSound(p, SoundName::Accept);
      // A longer frame, so the accept sound is heard before the window closes.
      p.Shell.FrameWait = ExitWaitMillis;
      break;
    default:
      break;
  }
}

void DrawTextLook(Program& p) {
  const auto& pal = p.Gfx.Palette;
  const int16_t style = p.Game.MenuStyle;
  if (style == 0) {
    const std::string& title = p.Game.GameTitle;
    DrawOutlinedText(p, C16(120 - 12 * TitleLength(title)), 40, 18, pal[OutlineColour],
                     pal[TextColour], title);
    DrawOutlinedText(p, 55, 95, 14, pal[OutlineColour], pal[TextColour],
                     std::string("Hopscape") + HOPSCAPE_VERSION);
  } else {
    BlockCopy(p.Gfx.ScreenBuffer, 0, 0, ScreenSize, ScreenSize, p.Gfx.TileSheet, 0, 64);
  }
  p.Gfx.FillColour = pal[CursorColour];
  FillCircle(p, 80, C16(130 + 20LL * p.Shell.MenuCursor), 5, pal[CursorColour]);

  const bool loaded = p.Shell.GameLoaded == 1;
  const Colour text = pal[TextColour];
  const Colour disabled = pal[DisabledColour];
  const Colour outline = pal[OutlineColour];
  DrawOutlinedText(p, 100, 120, 14, outline, loaded ? text : disabled, "Start");
  DrawOutlinedText(p, 100, 140, 14, outline, LoadRowAvailable(p) ? text : disabled, "Load");
  DrawOutlinedText(p, 100, 160, 14, outline, text, "Open");
  DrawOutlinedText(p, 100, 180, 14, outline, text, "Option");
  DrawOutlinedText(p, 100, 200, 14, outline, text, "Exit");
}

void DrawSkinLook(Program& p) {
  const bool saved = SaveExists(p);
  const int16_t cursor = p.Shell.MenuCursor;
  DrawSkinPiece(p, skin::Backdrop);
  DrawSkinPiece(p, skin::TitleAtRest);
  if (!saved && cursor != 1) DrawSkinPiece(p, skin::TitleNoSave);
  switch (cursor) {
    case 0:
      DrawSkinPiece(p, skin::TitleStart);
      break;
    case 1:
      DrawSkinPiece(p, saved ? skin::TitleLoad : skin::TitleLoadNoSave);
      break;
    case 2:
      DrawSkinPiece(p, skin::TitleOpen);
      break;
    case 3:
      DrawSkinPiece(p, skin::TitleOption);
      break;
    case 4:
      DrawSkinPiece(p, skin::TitleExit);
      break;
    default:
      break;
  }
}

}  // namespace

void TitleStep(Program& p) {
  const Settings& keys = p.Config;

  MoveMenuCursor(p, 5, LoadRowAvailable, SoundName::Select);
  ArmConfirm(p, keys.KeyJump);
  if (ConfirmReleased(p, keys.KeyJump)) RunTitleAction(p);
  RearmMenuKeys(p, false);

  DrawMenuBackdrop(p, 1);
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
