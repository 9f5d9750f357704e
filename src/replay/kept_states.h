// The states a viewer keeps along a run, so that a seek starts from the
// nearest one and steps forward to land on exactly the state that playing
// through reaches. A copy is kept every Period() passes; when the copies
// pass their bound the period doubles and every other copy is dropped, so a
// run of any length stays within it. What the game loaded (the map, the
// level, the tile sheet, the texts) is shared by every copy and the running
// program (core/loaded.h), and is not counted: the bound holds only what the
// copies own, whatever the size of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "replay/run_keys.h"

namespace hop {

// The state after a pass: the program's, the run's keys and the save file
// the round reads (a run may write it after it read it).
struct KeptState {
  int64_t Pass = 0;
  ProgramState State;
  RunKeys Keys;
  bool HasSave = false;
  std::string SaveBytes;
};

// What a viewer's copies came to: how many, their bytes, how far apart.
struct KeptFigures {
  size_t Count = 0;
  size_t Bytes = 0;
  size_t Bound = 0;
  int64_t Period = 0;
};

class KeptStates {
 public:
  // 64 MiB: a run of 4 000 000 passes keeps a copy every 25 600 passes.
  static constexpr size_t DefaultBound = size_t{64} << 20;
  static constexpr int64_t FirstPeriod = 200;  // 5 s at full speed

  explicit KeptStates(size_t bound = DefaultBound, int64_t firstPeriod = FirstPeriod);

  // Keeps the state after `pass` when the pass is due and not kept yet
  // (pass 0: the state before the first pass). `saveFile`: the round's save
  // file, read to be given back.
  void Keep(int64_t pass, const Program& p, const RunKeys& keys, const std::string& saveFile);
  bool Due(int64_t pass) const;
  // The latest copy at or before `pass`; null when none (nothing kept yet).
  const KeptState* Nearest(int64_t pass) const;
  // Puts a copy back into the program and the keys; then its save file
  // where the restored program keeps it.
  static void Restore(const KeptState& kept, Program& p, RunKeys& keys);
  static void RestoreSaveFile(const KeptState& kept, const std::string& saveFile);

  int64_t Period() const { return period_; }
  size_t Count() const { return kept_.size(); }
  size_t Bytes() const { return bytes_; }  // what the copies own
  // What one copy owns: its record, pictures, texts and save file, not
  // what it shares with the program.
  static size_t OwnBytes(const KeptState& k);
  size_t Bound() const { return bound_; }
  KeptFigures Figures() const { return {Count(), Bytes(), Bound(), Period()}; }

 private:
  void Thin();
  size_t Measure() const;

  size_t bound_;
  int64_t period_;
  std::vector<KeptState> kept_;  // in pass order
  size_t bytes_ = 0;
};

}  // namespace hop
