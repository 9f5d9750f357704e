#include "play/player.h"

#include <string>

#include "core/numbers.h"
#include "play/enemies.h"
#include "play/save_file.h"
#include "services/draw.h"
#include "services/key_gate.h"
#include "services/sound.h"

namespace hop {

namespace {

// The play area: the view never leaves the level while the box stays inside.
constexpr int MarginLow = 96;
int RightMargin(const Program& p) { return C16(32LL * C16(p.Game.MapLastCol - 3LL)); }
int BottomMargin(const Program& p) { return C32(32LL * C32(p.Game.MapLastRow - 3LL)); }

// Snap down to the cell edge at or toward zero from v, and one cell past it.
int16_t CellEdge(int v) { return C16(32LL * DivTrunc(v, 32)); }
int16_t NextCellEdge(int v) { return C16(32LL * DivTrunc(v, 32) + 32); }

// ---- 1. Pause test ------------------------------------------------------------

void PauseTest(Program& p) {
  // Both parts are asked every frame: the key query also clears the key's
  // pressed-since record.
  const bool inactive = !p.Sys.IsActiveWindow();
  const bool pauseKey = KeyPressed(p, p.Config.KeyPause);
  if ((inactive || pauseKey) && GateOf(p, p.Config.KeyPause) < p.Shell.FrameCount) {
    SetGate(p, p.Config.KeyPause, Add32(p.Shell.FrameCount, 30));
    PauseMusic(p);
    p.Shell.Mode = GameMode::Paused;
  }
}

// ---- 2. Save key -----------------------------------------------------------------

void SaveKey(Program& p) {
  if (!KeyPressed(p, p.Config.KeySave)) return;
  // A failed write throws and skips the rest of the frame, notice included;
  // a title that cannot name a file saves nothing and shows no notice.
  if (!WriteSaveFile(p)) return;
  p.Hero.SaveNoticeUntil = Add32(p.Shell.FrameCount, 70);
}

// ---- 3. Run input ----------------------------------------------------------------

void RunInput(Program& p) {
  Player& h = p.Hero;
  const bool right = KeyPressed(p, p.Config.KeyRight);
  const bool left = KeyPressed(p, p.Config.KeyLeft);
  const int maxRun = p.Game.MaxRunSpeed;
  if (left == right) {
    h.PlayerVX = C16(h.PlayerVX - Sign(h.PlayerVX));
    h.Walking = false;
  } else if (left) {
    h.PlayerVX = C16(h.PlayerVX - 1);
    h.Facing = 0;
    if (!h.Airborne) h.Walking = true;
    if (h.PlayerVX < -maxRun) h.PlayerVX = Neg16(maxRun);
  } else {
    h.PlayerVX = C16(h.PlayerVX + 1);
    h.Facing = 3;
    if (!h.Airborne) h.Walking = true;
    if (h.PlayerVX > maxRun) h.PlayerVX = C16(maxRun);
  }
}

// ---- 4. Horizontal move and left wall test ---------------------------------------

void HorizontalMoveAndLeftWall(Program& p, bool defeated) {
  Player& h = p.Hero;
  h.PlayerX = Add16(h.PlayerX, h.PlayerVX);
  // Every part of a test is evaluated, as the overflow rules need.
  const bool hit = BlockAt(p, h.PlayerX, h.PlayerY) | BlockAt(p, h.PlayerX, Add16(h.PlayerY, 31)) |
                   (!defeated && h.PlayerX < MarginLow);
  if (hit) {
    h.PlayerX = NextCellEdge(h.PlayerX);
    h.PlayerVX = 0;
  }
}

// ---- 5. Right wall test ----------------------------------------------------------

void RightWall(Program& p, bool defeated) {
  Player& h = p.Hero;
  const int16_t right = Add16(h.PlayerX, 31);
  const bool hit = BlockAt(p, right, h.PlayerY) | BlockAt(p, right, Add16(h.PlayerY, 31)) |
                   (!defeated && h.PlayerX > RightMargin(p));
  if (hit) {
    h.PlayerX = CellEdge(h.PlayerX);
    h.PlayerVX = 0;
  }
}

// ---- 6. Jump test ----------------------------------------------------------------

void JumpTest(Program& p) {
  Player& h = p.Hero;
  const bool jumpKey = KeyPressed(p, p.Config.KeyJump);  // asked every frame
  if (!jumpKey || h.Airborne) return;
  const int16_t above = Add16(h.PlayerY, -16);
  if (BlockAt(p, h.PlayerX, above) | BlockAt(p, Add16(h.PlayerX, 31), above)) return;
  h.PlayerVY = Neg16(p.Game.JumpSpeed);
  h.Walking = false;
  h.Pose = 2;
  PlaySound(p, SoundName::Jump);
}

// ---- 7. Fall pose rule -----------------------------------------------------------

void FallPose(Program& p) {
  Player& h = p.Hero;
  if (h.PlayerVY >= 2) {
    h.Walking = false;
    h.Pose = 2;
  }
}

// ---- 8. Vertical move and gravity ------------------------------------------------

void VerticalMoveAndGravity(Program& p) {
  Player& h = p.Hero;
  h.PlayerY = Add16(h.PlayerY, h.PlayerVY);
  if (h.PlayerVY < p.Game.MaxFallSpeed) h.PlayerVY = Add16(h.PlayerVY, 1);
}

// ---- 9. Ceiling test -------------------------------------------------------------

void Ceiling(Program& p, bool defeated) {
  Player& h = p.Hero;
  const bool hit = BlockAt(p, h.PlayerX, h.PlayerY) | BlockAt(p, Add16(h.PlayerX, 31), h.PlayerY) |
                   (!defeated && h.PlayerY < MarginLow);
  if (hit) {
    h.PlayerY = NextCellEdge(h.PlayerY);
    h.PlayerVY = 0;
    h.Airborne = false;
    h.Pose = 2;
  }
}

// ---- 10. Floor test --------------------------------------------------------------

void Floor(Program& p, bool defeated) {
  Player& h = p.Hero;
  const int16_t feet = Add16(h.PlayerY, 31);
  const bool hit = BlockAt(p, h.PlayerX, feet) | BlockAt(p, Add16(h.PlayerX, 31), feet) |
                   (h.PlayerY > BottomMargin(p));
  if (hit) {
    h.PlayerY = CellEdge(h.PlayerY);
    h.PlayerVY = 0;
    h.Airborne = false;
    h.Pose = 0;
    // The defeated player loses one unit of its drift on every landing.
    if (defeated) h.PlayerVX = C16(h.PlayerVX - Sign(h.PlayerVX));
  } else if (!defeated) {
    h.Airborne = true;
  }
}

// ---- 11. Frame choice ------------------------------------------------------------

void FrameChoice(Program& p) {
  Player& h = p.Hero;
  int frame = h.Pose + h.Facing;
  if (h.Walking) {
    // A period below 1 would divide by zero; it walks like a period of 1.
    // The cycle length is taken in 32 bits, so a long period animates
    // instead of failing every walking frame.
    const int period = p.Game.WalkAnimPeriod < 1 ? 1 : p.Game.WalkAnimPeriod;
    frame += (p.Shell.FrameCount % (2 * period)) / period;
  }
  h.PlayerFrame = C8(frame);
}

// ---- 12. Enemies -----------------------------------------------------------------

void EnemiesStep(Program& p) { RunEnemies(p, true); }

// ---- 13 to 15. Goal, time and hazard tests ----------------------------------------

// The four points around the box's centre that the goal and hazard tests read.
bool SamplePointsHold(const Program& p, int16_t code) {
  const Player& h = p.Hero;
  const int16_t left = Add16(h.PlayerX, 10), right = Add16(h.PlayerX, 21);
  const int16_t upper = Add16(h.PlayerY, 15), lower = Add16(h.PlayerY, 16);
  return (CellAt(p, left, upper) == code) | (CellAt(p, left, lower) == code) |
         (CellAt(p, right, upper) == code) | (CellAt(p, right, lower) == code);
}

void GoalTest(Program& p) {
  if (SamplePointsHold(p, Goal)) p.Shell.Mode = GameMode::ClearTriggered;
}

void TimeTest(Program& p) {
  if (p.Hero.TimeLeft < 1) p.Shell.Mode = GameMode::TimeUpTriggered;
}

void HazardTest(Program& p) {
  if (SamplePointsHold(p, Hazard)) p.Shell.Mode = GameMode::MissTriggered;
}

// ---- 16. Music keep-alive --------------------------------------------------------

void MusicKeepAlive(Program& p) {
  if (!p.Config.BgmOn) return;
  if (SoundStatus(p, SoundName::Music) == ChannelMode::Stopped) {
    SendMedia(p, SoundRequest(MediaVerb::Play, SoundName::Music));
  }
}

// ---- 17. Time count --------------------------------------------------------------

void TimeCount(Program& p) { p.Hero.TimeLeft = Add16(p.Hero.TimeLeft, -1); }

// ---- 18. Drawing -----------------------------------------------------------------

void DrawPlay(Program& p) {
  DrawViewport(p);
  DrawActors(p);
  const Colour outline = PaletteColour(p, OutlineColour);
  const Colour text = PaletteColour(p, TextColour);
  DrawOutlinedText(p, 60, 5, 16, outline, text, "Time:" + std::to_string(p.Hero.TimeLeft));
  if (p.Shell.FrameCount < p.Hero.SaveNoticeUntil) {
    DrawOutlinedText(p, 160, 200, 16, outline, text, "Save...");
  }
}

}  // namespace

void MovePlayerBody(Program& p, bool defeated) {
  HorizontalMoveAndLeftWall(p, defeated);  // 4
  RightWall(p, defeated);                  // 5
  if (!defeated) JumpTest(p);              // 6
  FallPose(p);                             // 7
  VerticalMoveAndGravity(p);               // 8
  Ceiling(p, defeated);                    // 9
  Floor(p, defeated);                      // 10
}

void PlayRules(Program& p, const Enemies* moved) {
  PauseTest(p);              // 1
  SaveKey(p);                // 2
  RunInput(p);               // 3
  MovePlayerBody(p, false);  // 4 to 10
  FrameChoice(p);            // 11
  if (moved) {
    RunEnemiesMoved(p, *moved);  // 12
  } else {
    EnemiesStep(p);  // 12
  }
  GoalTest(p);        // 13
  TimeTest(p);        // 14
  HazardTest(p);      // 15
  MusicKeepAlive(p);  // 16
  TimeCount(p);       // 17
}

void PlayStep(Program& p) {
  PlayRules(p);  // 1 to 17
  DrawPlay(p);   // 18
}

}  // namespace hop
