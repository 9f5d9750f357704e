// Racing the best run: a round started from a menu (Start, ReStart), with
// the ghost on and a best run kept at full speed, shows the best run's
// player as a see-through figure, stepped pass by pass from a program of
// its own that plays the best run. It is drawn on the picture handed to the
// window only, never into the game's screen buffer, so traces, digests,
// screenshots, media logs and saves are those of a round without it. At a
// clear the notice says by how much the round beat or missed it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/program.h"
#include "platform/relay.h"
#include "shell/main_loop.h"

namespace hop {

class GhostLayer : public PlatformRelay, public FrameObserver {
 public:
  // `always`: race the best run whatever the comfort file says (the
  // runner's --ghost). `next`: the next observer of the run.
  GhostLayer(Platform& inner, bool always = false, FrameObserver* next = nullptr);
  ~GhostLayer() override;
  GhostLayer(const GhostLayer&) = delete;
  GhostLayer& operator=(const GhostLayer&) = delete;

  void BeforePass(Program& p, int64_t pass) override;
  void AfterPass(Program& p, int64_t pass) override;
  bool StopRequested() override { return next_ && next_->StopRequested(); }

  void Present(const Surface& screen) override;

  // The best run's program while a ghost races; null when none does.
  const ProgramState* Ghost() const;
  int64_t GhostPasses() const;  // passes of the best run played so far

 private:
  struct Run;
  void Begin(Program& p);
  void StepGhost();
  void Finish(Program& p);

  bool always_;
  FrameObserver* next_;
  std::unique_ptr<Run> run_;
  const Program* player_ = nullptr;
  uint32_t roundsSeen_ = 0;
  bool roundsKnown_ = false;
  Surface shown_;
};

// Draws the ghost's player half see-through over `screen`, placed against
// the player's (shown at 96, 96), behind the player's own figure.
void DrawGhost(Surface& screen, const Surface& tileSheet, const Player& player,
               const Player& ghost);

// "−1.25 s", "+0.50 s", "0.00 s": a difference of `passes` (negative: the
// round was faster) at 25 ms a pass.
std::string GhostDifference(int64_t passes);

}  // namespace hop
