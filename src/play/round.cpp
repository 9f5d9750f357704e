#include "play/round.h"

#include <cmath>
#include <stdexcept>

#include "core/numbers.h"
#include "play/save_file.h"
#include "services/key_gate.h"
#include "services/messages.h"
#include "services/sound.h"

namespace hop {

namespace {

// ---- 1, 2. Walkers, then bouncers -----------------------------------------------

void ResetWalker(Program& p, size_t i) {
  Enemies& e = p.Foes;
  e.WalkerState[i] = 1;
  e.WalkerX[i] = Round16(e.WalkerHomeX[i]);
  e.WalkerY[i] = Round16(e.WalkerHomeY[i]);
  e.WalkerSpeed[i] = static_cast<float>(p.Shell.Random.Next() * 1.5 + 1.5);
  e.WalkerDir[i] = 1;
}

void ResetBouncer(Program& p, size_t i) {
  Enemies& e = p.Foes;
  e.BouncerAlive[i] = 1;
  e.BouncerX[i] = e.BouncerHomeX[i];
  e.BouncerY[i] = e.BouncerHomeY[i];
  e.BouncerVX[i] = Round16(p.Shell.Random.Next() * 3 + 2);
  // Never the same speed on both axes, so no bouncer flies a plain diagonal.
  do {
    e.BouncerVY[i] = Round16(p.Shell.Random.Next() * 2 + 2);
  } while (e.BouncerVY[i] == e.BouncerVX[i]);
}

// Each enemy draws its speeds from the round's random numbers in the list's
// order.
void ResetEnemies(Program& p) {
  for (const EnemyId id : p.Foes.All()) {
    const size_t i = static_cast<size_t>(id.Index);
    if (id.Kind == EnemyKind::Walker) {
      ResetWalker(p, i);
    } else {
      ResetBouncer(p, i);
    }
  }
}

// ---- 3. The player ---------------------------------------------------------------

void PlaceNewPlayer(Program& p) {
  Player& h = p.Hero;
  h.PlayerX = p.Game.StartX;
  h.PlayerY = p.Game.StartY;
  h.TimeLeft = p.Game.TimeLimit;
  h.Facing = 3;
  h.Airborne = true;
}

// Takes out the enemies of one kind inside a box around the player. The
// box's edges are 16-bit values and fail beyond that range.
void TakeOutNear(Program& p, EnemyKind kind, long long reachX, long long reachY) {
  const Player& h = p.Hero;
  Enemies& e = p.Foes;
  const int16_t left = C16(h.PlayerX - reachX), right = C16(h.PlayerX + reachX);
  const int16_t top = C16(h.PlayerY - reachY), bottom = C16(h.PlayerY + reachY);
  for (const EnemyId id : e.All()) {
    if (id.Kind != kind) continue;
    const int16_t x = e.X(id), y = e.Y(id);
    if (left < x && x < right && top < y && y < bottom) e.TakeOut(id);
  }
}

// Enemies near a resumed position stay out for the whole round, so the
// player does not resume into a contact. Bouncers, which come from any side,
// are kept further off; their wider box is taken second, so that where it
// leaves the 16-bit range the walkers near are already out.
void ClearSafetyZone(Program& p) {
  TakeOutNear(p, EnemyKind::Walker, 64, 32);
  TakeOutNear(p, EnemyKind::Bouncer, 96, 96);
}

// A stored number as a whole number in [lo, hi], or false.
bool WholeNumber(double v, long long lo, long long hi, long long& out) {
  if (!std::isfinite(v)) return false;
  double r = std::nearbyint(v);
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return false;
  out = static_cast<long long>(r);
  return true;
}

// Fields 1 to 5 of a checked save record into the player. All five are
// converted before any is stored, so a field that does not fit leaves the
// player record as it was.
bool RestoreSavedPosition(Program& p) {
  const auto& f = p.Save.Fields;
  long long x = 0, y = 0, time = 0, airborne = 0, facing = 0;
  if (!WholeNumber(f[save_field::PlayerX].Number, -32768, 32767, x) ||
      !WholeNumber(f[save_field::PlayerY].Number, -32768, 32767, y) ||
      !WholeNumber(f[save_field::TimeLeft].Number, -32768, 32767, time) ||
      !WholeNumber(f[save_field::Airborne].Number, -32768, 32767, airborne) ||
      !WholeNumber(f[save_field::Facing].Number, 0, 255, facing)) {
    return false;
  }
  Player& h = p.Hero;
  h.PlayerX = static_cast<int16_t>(x);
  h.PlayerY = static_cast<int16_t>(y);
  h.TimeLeft = static_cast<int16_t>(time);
  h.Airborne = airborne != 0;
  h.Facing = static_cast<uint8_t>(facing);
  return true;
}

// A save file that has gone since the menu offered it is refused like one
// that fails its check, so a resumed round never starts from stale values.
bool PlaceResumedPlayer(Program& p) {
  if (!SaveExists(p)) return false;
  if (!ReadAndCheckSaveFile(p)) return false;
  if (!RestoreSavedPosition(p)) return false;
  ClearSafetyZone(p);
  return true;
}

void RefuseSaveFile(Program& p) {
  p.Sys.MessageBox(MessageIcon::Warning, Translate(p, "警告"),
                   Translate(p, "セーブデータが不正です。"));
}

// ---- 4. Music, 5. common tail ---------------------------------------------------

void StartMusic(Program& p) { PlayMusic(p); }

void CommonTail(Program& p) {
  Player& h = p.Hero;
  h.Pose = 0;
  h.Walking = false;
  h.PlayerVX = 0;
  h.PlayerVY = 0;
  h.SaveNoticeUntil = p.Shell.FrameCount;  // no save notice
  FlushKeys(p);                            // presses made on the menu do not act in the first frame
}

}  // namespace

bool StartRound(Program& p, bool resume) {
  ResetEnemies(p);  // 1, 2
  if (!resume) {    // 3
    PlaceNewPlayer(p);
  } else if (!PlaceResumedPlayer(p)) {
    RefuseSaveFile(p);
    return false;
  }
  StartMusic(p);  // 4
  CommonTail(p);  // 5
  return true;
}

}  // namespace hop
