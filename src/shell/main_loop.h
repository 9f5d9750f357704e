// The spine: start-up, the frame loop with its mode dispatch, and shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "core/program.h"

namespace hop {

// Watches the frame loop from outside (the headless runner, tests).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // Before pass `pass` (counted from 1), ahead of its event processing.
  virtual void BeforePass(Program& p, int64_t pass) = 0;
  // After the pass's frame was copied to the window and paced.
  virtual void AfterPass(Program& p, int64_t pass) = 0;
  // Asked after each pass: true ends the run there (a replay that diverged
  // or reached its end, or was stopped by its viewer).
  virtual bool StopRequested() { return false; }
};

struct RunOptions {
  std::string CommandLine;  // everything after the program name, one string
  int64_t MaxPasses = -1;   // stop after this many passes without shutdown; -1 never
  bool SeedGiven = false;   // seed the generator with Seed instead of the time of day
  uint64_t Seed = 1;
  FrameObserver* Observer = nullptr;
};

// What the run ended with.
enum class RunEnd { AnotherCopyRunning, ShutDown, PassLimit, Stopped };

RunEnd Main(Program& p, const RunOptions& options);

// What a copy that found another running hands over to it: the game its
// command line names, as an absolute path (the running copy works in another
// folder). Empty for no game, "/develop" or a line that names no file.
std::string HandedOverGame(const std::string& commandLine);

// Pieces of Main, also driven directly by tests.
bool StartUp(Program& p, const RunOptions& options);  // false: another copy runs
void RunFrameStep(Program& p);                        // dispatch on GameMode, guarded
// A pass but its picture and its pacing: the events, the step, the library.
// False, stepping nothing, when the program is quitting (Main then shuts down).
bool StepPass(Program& p);
// The wait for a frame of `wait` ms at `speedPercent` of full speed.
uint32_t PacedWait(ShellState& s, uint32_t wait, int speedPercent);
void PaceFrame(Program& p);  // wait until FrameWait (25 ms unless asked) after FrameStart
void FormUnload(Program& p, int16_t& cancel);
void HandleCloseRequests(Program& p, int requests);
void Shutdown(Program& p);

}  // namespace hop
