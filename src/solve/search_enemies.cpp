// The enemies as the search meets them: their places kept once each and
// numbered, each place's move made once, and the places a stomp can be
// taken in the wider game.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/numbers.h"
#include "play/enemies.h"
#include "solve/search.h"

namespace hop {

void RoundSearch::ResetPlaces() {
  placeKey_ = (10 * static_cast<size_t>(Bouncers + Walkers) + 7) / 8 * 8;
  placeSize_ = placeKey_ + static_cast<size_t>(Walkers);
  places_.clear();
  placeScratch_.assign(placeSize_, 0);
  placeTable_.Clear(10);
  movedTo_.clear();
  lastPlace_ = lastMoved_ = NotMoved;
  stepMoved_ = false;
}

uint64_t RoundSearch::PlaceHash(const uint8_t* at) const {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  uint64_t h = placeKey_ * K;
  for (size_t i = 0; i < placeKey_; i += 8) {
    uint64_t w;
    std::memcpy(&w, at + i, 8);
    h = (h ^ w) * K;
    h ^= h >> 32;
  }
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// A stomped walker never moves or meets the player again: its place is
// kept as nothing.
uint32_t RoundSearch::PlaceNow() {
  uint8_t* const start = placeScratch_.data();
  uint8_t* at = start;
  auto put16 = [&at](int16_t v) {
    std::memcpy(at, &v, 2);
    at += 2;
  };
  const Enemies& e = P.Foes;
  for (int i = 0; i < Bouncers; ++i) {
    put16(e.BouncerAlive[i]);
    put16(e.BouncerX[i]);
    put16(e.BouncerY[i]);
    put16(e.BouncerVX[i]);
    put16(e.BouncerVY[i]);
  }
  for (int i = 0; i < Walkers; ++i) {
    const bool active = e.WalkerState[i] == 1;
    put16(e.WalkerState[i]);
    put16(active ? e.WalkerX[i] : int16_t{0});
    put16(active ? e.WalkerY[i] : int16_t{0});
    const float speed = active ? e.WalkerSpeed[i] : 0.0f;
    std::memcpy(at, &speed, 4);
    at += 4;
  }
  while (at < start + placeKey_) *at++ = 0;
  if (lastPlace_ != NotMoved &&
      (placeKey_ == 0 || std::memcmp(PlaceBytes(lastPlace_), start, placeKey_) == 0))
    return lastPlace_;
  std::copy_n(e.WalkerDir.begin(), Walkers, at);
  const uint64_t hash = PlaceHash(start);
  const size_t slot = placeTable_.Find(
      hash, [&](uint32_t place) { return std::memcmp(PlaceBytes(place), start, placeKey_) == 0; });
  if (placeTable_.At(slot) != TaggedTable::None) return lastPlace_ = placeTable_.At(slot);
  const auto place = static_cast<uint32_t>(movedTo_.size());
  places_.insert(places_.end(), start, start + placeSize_);
  movedTo_.push_back(NotMoved);
  placeTable_.Put(slot, hash, place);
  return lastPlace_ = place;
}

bool RoundSearch::SameWalkerStates(uint32_t place) const {
  const uint8_t* at = PlaceBytes(place) + 10 * static_cast<size_t>(Bouncers);
  for (int i = 0; i < Walkers; ++i, at += 10) {
    if (std::memcmp(at, &P.Foes.WalkerState[static_cast<size_t>(i)], 2) != 0) return false;
  }
  return true;
}

void RoundSearch::PutPlace(uint32_t place, bool positions) {
  const uint8_t* at = PlaceBytes(place);
  Enemies& e = P.Foes;
  auto get16 = [&at] {
    int16_t v;
    std::memcpy(&v, at, 2);
    at += 2;
    return v;
  };
  if (!positions) {
    at += 10 * static_cast<size_t>(Bouncers);
    for (int i = 0; i < Walkers; ++i, at += 10) std::memcpy(&e.WalkerState[i], at, 2);
    lastPlace_ = place;
    return;
  }
  for (int i = 0; i < Bouncers; ++i) {
    e.BouncerAlive[i] = get16();
    e.BouncerX[i] = get16();
    e.BouncerY[i] = get16();
    e.BouncerVX[i] = get16();
    e.BouncerVY[i] = get16();
  }
  for (int i = 0; i < Walkers; ++i) {
    e.WalkerState[i] = get16();
    e.WalkerX[i] = get16();
    e.WalkerY[i] = get16();
    std::memcpy(&e.WalkerSpeed[i], at, 4);
    at += 4;
  }
  at = PlaceBytes(place) + placeKey_;
  std::copy_n(at, Walkers, e.WalkerDir.begin());
  lastPlace_ = place;
}

// The enemies move the same from the same place whatever the player does,
// and many states share their places (those met at the same frame count):
// each place's move is made once, a failure too.
bool RoundSearch::MoveEnemies(uint32_t place) {
  if (movedTo_[place] == NotMoved) {
    try {
      RunEnemies(P, false);
      const uint32_t to = PlaceNow();
      movedTo_[place] = to;
    } catch (const std::exception&) {
      movedTo_[place] = MoveFailed;
    }
  }
  const uint32_t to = movedTo_[place];
  if (to == MoveFailed) return false;
  const uint8_t* at = PlaceBytes(to);
  auto get16 = [&at] {
    int16_t v;
    std::memcpy(&v, at, 2);
    at += 2;
    return v;
  };
  for (int i = 0; i < Bouncers; ++i) {
    at += 2;
    moved_.BouncerX[i] = get16();
    moved_.BouncerY[i] = get16();
    moved_.BouncerVX[i] = get16();
    moved_.BouncerVY[i] = get16();
  }
  for (int i = 0; i < Walkers; ++i) {
    at += 2;
    moved_.WalkerX[i] = get16();
    at += 2;
    std::memcpy(&moved_.WalkerSpeed[i], at, 4);
    at += 4;
  }
  at = PlaceBytes(to) + placeKey_;
  std::copy_n(at, Walkers, moved_.WalkerDir.begin());
  // The steps from here keep the moved place unless a walker is stomped.
  lastPlace_ = lastMoved_ = to;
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
