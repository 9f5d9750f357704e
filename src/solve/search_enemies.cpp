// The enemies as the search meets them: their moves made once per place
// and kept, and the places a stomp can be taken in the wider game.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/numbers.h"
#include "play/enemies.h"
#include "solve/search.h"

namespace hop {

// The enemies' places before a move, as the move reads them: the enemy part
// of the key, then the walkers' directions from the tail, zero-filled to
// whole words.
void RoundSearch::EnemiesBefore(const uint8_t* state, uint8_t* at) const {
  const size_t from = 9 + 4 * Gates;
  const size_t length = 10 * static_cast<size_t>(Bouncers + Walkers);
  std::memcpy(at, state + from, length);
  std::memcpy(at + length, state + KeySize + 3, static_cast<size_t>(Walkers));
  std::memset(at + length + static_cast<size_t>(Walkers), 0,
              enemyKeySize_ - length - static_cast<size_t>(Walkers));
}

// The enemies move the same from the same places whatever else differs, and
// many states share their places (those met at the same frame count): each
// move is made once and kept in a small table, failures too.
bool RoundSearch::MoveEnemies(const uint8_t* state) {
  uint8_t* key = enemyKey_.data();
  EnemiesBefore(state, key);
  uint64_t h = enemyKeySize_ * 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < enemyKeySize_; i += 8) {
    uint64_t w;
    std::memcpy(&w, key + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
  }
  const size_t entry = static_cast<size_t>(h >> 40) & (movesKept_ - 1);
  uint8_t* keptKey = keptKeys_.data() + entry * enemyKeySize_;
  uint8_t* kept = keptMoves_.data() + entry * MovedSize();
  const auto b = static_cast<size_t>(Bouncers), w = static_cast<size_t>(Walkers);
  if (keptState_[entry] != MoveNone && std::memcmp(keptKey, key, enemyKeySize_) == 0) {
    if (keptState_[entry] == MoveFailed) return false;
    std::memcpy(moved_.BouncerX.data(), kept, 2 * b);
    std::memcpy(moved_.BouncerY.data(), kept + 2 * b, 2 * b);
    std::memcpy(moved_.BouncerVX.data(), kept + 4 * b, 2 * b);
    std::memcpy(moved_.BouncerVY.data(), kept + 6 * b, 2 * b);
    std::memcpy(moved_.WalkerX.data(), kept + 8 * b, 2 * w);
    std::memcpy(moved_.WalkerSpeed.data(), kept + 8 * b + 2 * w, 4 * w);
    std::memcpy(moved_.WalkerDir.data(), kept + 8 * b + 6 * w, w);
    return true;
  }
  std::memcpy(keptKey, key, enemyKeySize_);
  try {
    RunEnemies(P, false);
  } catch (const std::exception&) {
    keptState_[entry] = MoveFailed;
    return false;
  }
  CopyEnemies(P.Foes, moved_);
  std::memcpy(kept, moved_.BouncerX.data(), 2 * b);
  std::memcpy(kept + 2 * b, moved_.BouncerY.data(), 2 * b);
  std::memcpy(kept + 4 * b, moved_.BouncerVX.data(), 2 * b);
  std::memcpy(kept + 6 * b, moved_.BouncerVY.data(), 2 * b);
  std::memcpy(kept + 8 * b, moved_.WalkerX.data(), 2 * w);
  std::memcpy(kept + 8 * b + 2 * w, moved_.WalkerSpeed.data(), 4 * w);
  std::memcpy(kept + 8 * b + 6 * w, moved_.WalkerDir.data(), w);
  keptState_[entry] = MoveMade;
  return true;
}

bool RoundSearch::StompPossible() const {
  // The stomp test's own comparisons, against every place a walker stands.
  const Player& h = P.Hero;
  const int16_t left = Add16(h.PlayerX, -22), right = Add16(h.PlayerX, 22);
  const int16_t top = Add16(h.PlayerY, -28), bottom = Add16(h.PlayerY, 31);
  for (const WalkerLine& w : StompLines) {
    if (!(bottom > w.Y && top < w.Y)) continue;
    auto x = std::upper_bound(w.Xs.begin(), w.Xs.end(), left);
    if (x != w.Xs.end() && *x < right) return true;
  }
  return false;
}

}  // namespace hop
