#include "play/enemies.h"

#include <cmath>
#include <stdexcept>

#include "core/numbers.h"
#include "play/player.h"
#include "services/sound.h"

namespace hop {

namespace {

// ---- B7: bouncer contact -----------------------------------------------------------

void BouncerContact(Program& p, int i) {
  const Player& h = p.Hero;
  const Enemies& e = p.Foes;
  const int x = e.BouncerX[i], y = e.BouncerY[i];
  // Every comparison is made, as the overflow rules need.
  const bool touch = (Add16(h.PlayerX, 20) > x) & (Add16(h.PlayerX, -20) < x) &
                     (Add16(h.PlayerY, 20) > y) & (Add16(h.PlayerY, -20) < y) &
                     (e.BouncerAlive[i] == 1);
  if (touch) p.Shell.Mode = GameMode::MissTriggered;
}

// ---- W4: stomp test ----------------------------------------------------------------

void StompTest(Program& p, int i) {
  Player& h = p.Hero;
  Enemies& e = p.Foes;
  const int x = e.WalkerX[i], y = e.WalkerY[i];
  const bool stomp = (Add16(h.PlayerX, 22) > x) & (Add16(h.PlayerX, -22) < x) &
                     (Add16(h.PlayerY, 31) > y) & (Add16(h.PlayerY, -28) < y);
  if (!stomp) return;
  h.PlayerVY = Neg16(p.Game.BounceSpeed);
  h.Airborne = true;
  h.Walking = false;
  h.Pose = 2;
  e.WalkerState[i] = 2;
  PlaySound(p, SoundName::Enemy);
}

// ---- W5: side contact ----------------------------------------------------------------

void SideContact(Program& p, int i) {
  const Player& h = p.Hero;
  const Enemies& e = p.Foes;
  const int x = e.WalkerX[i], y = e.WalkerY[i];
  // The horizontal offset is taken one move ahead.
  const bool touch = (Add16(Add16(h.PlayerX, 26), h.PlayerVX) > x) &
                     (Add16(Add16(h.PlayerX, -26), h.PlayerVX) < x) & (Add16(h.PlayerY, 18) > y) &
                     (Add16(h.PlayerY, -18) < y) & (e.WalkerState[i] == 1);
  if (touch) p.Shell.Mode = GameMode::MissTriggered;
}

}  // namespace

// Indices outside the table fail (at), as the table has no such entry.
void MoveBouncer(Program& p, int i) {
  Enemies& e = p.Foes;
  int16_t& x = e.BouncerX.at(static_cast<size_t>(i));
  int16_t& y = e.BouncerY.at(static_cast<size_t>(i));
  int16_t& vx = e.BouncerVX.at(static_cast<size_t>(i));
  int16_t& vy = e.BouncerVY.at(static_cast<size_t>(i));
  const long long w = p.Gfx.Level->OuterW;
  const long long hgt = p.Gfx.Level->OuterH;

  // B1, B2: the border, judged from the position before this frame's move.
  if (x > w - 64 || x < 32) vx = Neg16(vx);
  if (y > hgt - 64 || y < 32) vy = Neg16(vy);

  // B3: move across, then the left edge of the box.
  x = Add16(x, vx);
  if (BlockAt(p, x, y) | BlockAt(p, x, Add16(y, 31))) {
    vx = Neg16(vx);
    x = Add16(x, 32 - ModSigned(x, 32));
  }
  // B4: the right edge.
  const int16_t right = Add16(x, 31);
  if (BlockAt(p, right, y) | BlockAt(p, right, Add16(y, 31))) {
    vx = Neg16(vx);
    x = Add16(x, -ModSigned(x, 32));
  }
  // B5: move down or up, then the top edge.
  y = Add16(y, vy);
  if (BlockAt(p, x, y) | BlockAt(p, Add16(x, 31), y)) {
    vy = Neg16(vy);
    y = Add16(y, 32 - ModSigned(y, 32));
  }
  // B6: the bottom edge.
  const int16_t bottom = Add16(y, 31);
  if (BlockAt(p, x, bottom) | BlockAt(p, Add16(x, 31), bottom)) {
    vy = Neg16(vy);
    y = Add16(y, -ModSigned(y, 32));
  }
}

void MoveWalker(Program& p, int i) {
  Enemies& e = p.Foes;
  int16_t& x = e.WalkerX.at(static_cast<size_t>(i));
  const int16_t y = e.WalkerY.at(static_cast<size_t>(i));
  float& s = e.WalkerSpeed.at(static_cast<size_t>(i));
  uint8_t& d = e.WalkerDir.at(static_cast<size_t>(i));

  // W1: the border reverses the speed but leaves the sheet cell.
  if (x > p.Gfx.Level->OuterW - 66LL || x < 32) s = -s;

  // W2: the sum is single precision, rounded ties to even. A walker pressed
  // into a wall of the map's first or last column goes on through it, since
  // W1 and W3 then reverse it every frame; once off the map it would leave
  // the coordinate range after some minutes and fail every later frame. It
  // stops at the end of the range instead, out of sight and out of reach.
  const double sum = std::nearbyint(static_cast<double>(static_cast<float>(x) + s));
  if (sum >= -32768.0 && sum <= 32767.0) x = static_cast<int16_t>(sum);

  // W3: a wall ahead at the top right or the bottom left, or a gap (code 0
  // only) under either foot, turns the walker without moving it back. The
  // right edge is taken in full, for the same walker at the range's end.
  const int right = x + 31;
  const int16_t below = Add16(y, 62);
  const bool turn = BlockAt(p, right, y) | BlockAt(p, x, Add16(y, 31)) |
                    (CellAt(p, x, below) == Empty) | (CellAt(p, right, below) == Empty);
  if (turn) {
    s = -s;
    d = d == 0 ? 1 : 0;
  }
}

void RunEnemies(Program& p, bool contacts) {
  Enemies& e = p.Foes;
  const int lastBouncer = LastIndex(e.BouncerLast, BouncerCapacity);
  for (int i = 0; i <= lastBouncer; ++i) {
    MoveBouncer(p, i);  // gone bouncers move too, unseen
    if (contacts) BouncerContact(p, i);
  }
  const int lastWalker = LastIndex(e.WalkerLast, WalkerCapacity);
  for (int i = 0; i <= lastWalker; ++i) {
    if (e.WalkerState[static_cast<size_t>(i)] != 1) continue;
    MoveWalker(p, i);
    if (contacts) {
      StompTest(p, i);
      SideContact(p, i);
    }
  }
}

void RunEnemiesMoved(Program& p, const Enemies& moved) {
  Enemies& e = p.Foes;
  const int lastBouncer = LastIndex(e.BouncerLast, BouncerCapacity);
  for (int i = 0; i <= lastBouncer; ++i) {
    e.BouncerX[i] = moved.BouncerX[i];
    e.BouncerY[i] = moved.BouncerY[i];
    e.BouncerVX[i] = moved.BouncerVX[i];
    e.BouncerVY[i] = moved.BouncerVY[i];
    BouncerContact(p, i);
  }
  const int lastWalker = LastIndex(e.WalkerLast, WalkerCapacity);
  for (int i = 0; i <= lastWalker; ++i) {
    if (e.WalkerState[static_cast<size_t>(i)] != 1) continue;
    e.WalkerX[i] = moved.WalkerX[i];
    e.WalkerSpeed[i] = moved.WalkerSpeed[i];
    e.WalkerDir[i] = moved.WalkerDir[i];
    StompTest(p, i);
    SideContact(p, i);
  }
}

}  // namespace hop
