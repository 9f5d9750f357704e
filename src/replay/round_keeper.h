// Keeps the input of every round as it is played, in memory, so that a clear
// which beats the game's record can be written as a replay of that round
// alone. It stands between the program and its platform as the recorder
// does and writes down what the game saw of the keys, the focus and close
// requests, counted in passes from the one in which the round began; passes
// in which a comfort screen held the game still are left out, as a playback
// has no such screens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/relay.h"
#include "services/replay_file.h"
#include "shell/main_loop.h"

namespace hop {

struct KeptRound {
  bool Active = false;
  bool Spoilt = false;     // the bindings changed during the round: not kept as a best run
  ReplayRoundStart Start;  // the program as the round's first pass found it
  bool Resumed = false;    // from a save: Start holds its bytes
  std::array<int16_t, 8> Keys{};
  int SpeedPercent = 100;               // as the round began; a round whose speed changed is spoilt
  int64_t Passes = 0;                   // counted from 1, the round's first pass
  std::vector<std::string> EventLines;  // "PASS down KEY", in the runner's script syntax
  std::vector<std::pair<int64_t, std::string>> Checks;  // state digests, as a replay checks them
};

// Writes a kept round as a best run; the caller is told whether it was written.
using BestRunWriter = std::function<bool(const Program&, const KeptRound&)>;

class RoundKeeper : public PlatformRelay, public FrameObserver {
 public:
  // `next`: another observer of the run (the runner's), told of every pass.
  RoundKeeper(Platform& inner, BestRunWriter writer, FrameObserver* next = nullptr);

  void BeforePass(Program& p, int64_t pass) override;
  void AfterPass(Program& p, int64_t pass) override;
  bool StopRequested() override { return next_ && next_->StopRequested(); }

  bool IsActiveWindow() override;
  bool QueryKey(int vk) override;

  const KeptRound& Round() const { return round_; }

 private:
  // The input of one round as a runner's keys would need it to answer as
  // the real ones did.
  struct Model {
    std::array<bool, 256> Down{}, Latched{};
    bool Active = true;
  };
  // Adds an event to the round's lines and to the candidate's, as each model needs it.
  void Note(Model& m, const std::string& what);
  bool Held() const;

  BestRunWriter writer_;
  FrameObserver* next_;
  const Program* program_ = nullptr;
  bool heldAtStart_ = false;  // a comfort screen was open as the pass began
  KeptRound round_;
  Model roundKeys_;
  // The pass as a round's first one: its start and input, kept until the
  // pass shows whether a round began in it.
  ReplayRoundStart candidateStart_;
  Model candidateKeys_;
  std::vector<std::string> candidateEvents_;
  uint32_t roundsSeen_ = 0;
  int32_t frameSeen_ = 0;
};

}  // namespace hop
