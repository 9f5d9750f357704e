#include "solve/proof.h"

#include <algorithm>

#include "play/enemies.h"
#include "solve/search.h"

namespace hop {

// The wider game is the round without its enemies, in which:
// - a bouncer never meets the player (a bouncer can only end the round);
// - a walker never ends the round, and its stomp's bounce may be taken in any
//   frame in which the player's box stands where that walker stands at any
//   moment of the time limit, as often as wished (walkers move whatever the
//   player does, and a stomped walker only stops);
// - the clock is not part of the state: a state met in fewer frames has at
//   least the futures of the same state met later, and a clear after the time
//   limit's last frame does not count, so no state past it is stepped on.
// Every real route is a route of the wider game in as many frames: when the
// wider search runs out of states without a clear, the level has none.
NoClearProof::NoClearProof(RoundSearch& search) {
  search.Restart();
  ProgramState full = PlayCopy(search.P);
  real_ = std::make_shared<RoundSearch>();
  real_->Begin(full);
  wide_ = std::make_shared<RoundSearch>();
  wide_->Reaching = true;
  wide_->Proving = true;
  wide_->Begin(full);
  // A signal to end the process ends the proof's searches too.
  real_->Interrupt = wide_->Interrupt = search.Interrupt;
  const GameDef& g = full.Game;
  // Beyond these sizes the enemies' contact tests could overflow where the
  // wider game has no test; such a level is left to the full search.
  if (32LL * g.Cols() + 128 > 32767 || 32LL * g.Rows() + 128 > 32767) {
    why_ = "the level is too large for the proof";
    return;
  }
  // The enemies alone, for the whole time limit: where each walker stands.
  Program& p = wide_->P;
  std::vector<RoundSearch::WalkerLine> lines(static_cast<size_t>(wide_->Walkers));
  auto note = [&] {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (p.Foes.WalkerState[i] != 1) continue;
      lines[i].Y = p.Foes.WalkerY[i];
      lines[i].Xs.push_back(p.Foes.WalkerX[i]);
    }
  };
  note();
  for (int frame = 0; frame <= wide_->StartTime + 1; ++frame) {
    try {
      RunEnemies(p, false);
    } catch (const std::exception&) {
      // A step cut short by the enemies also skips the clock.
      why_ = "an enemy's step fails";
      return;
    }
    note();
  }
  for (auto& line : lines) {
    std::sort(line.Xs.begin(), line.Xs.end());
    line.Xs.erase(std::unique(line.Xs.begin(), line.Xs.end()), line.Xs.end());
  }
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](const auto& l) { return l.Xs.empty(); }),
      lines.end());
  full.Foes.BouncerLast = -1;
  full.Foes.WalkerLast = -1;
  wide_->Begin(full);
  wide_->StompLines = std::move(lines);
  wide_->MaxFrames = std::max<int32_t>(wide_->StartTime, 0) + 1;
}

ProofRun NoClearProof::Run(double budgetSeconds, int64_t maxStates, size_t maxBytes,
                           SideCheck* side) {
  ProofRun r;
  if (!why_.empty()) {
    r.Why = why_;
    return r;
  }
  wide_->MaxBytes = maxBytes;
  wide_->Side = side;
  r.Run = wide_->Run(budgetSeconds, maxStates, true);
  r.Proven = r.Run.Exhausted && !r.Run.Found && r.Run.Failures == 0;
  wide_->Release();
  return r;
}

ProofRun NoClearProof::RunByFrames(double budgetSeconds, int64_t maxStates, size_t maxBytes,
                                   SideCheck* side) {
  ProofRun r;
  real_->MaxBytes = maxBytes;
  real_->Side = side;
  r.Run = real_->RunByFrames(budgetSeconds, maxStates);
  r.Proven = r.Run.Exhausted;
  return r;
}

}  // namespace hop
