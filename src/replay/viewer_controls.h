// What a person watching a run can do: pause, step, change the speed, seek.
// The commands come from the window's keys (the game's keys in a run are the
// replay's, so every key but the window's own is free) or from a list (the
// runner, tests).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hop {

enum class ViewerCommand {
  None,
  PauseResume,
  Step,     // one pass forward, then paused
  Slower,   // the next speed down of ViewerSpeeds
  Faster,   // the next speed up
  Back,     // ViewerJump passes back
  Forward,  // ViewerJump passes forward
  ToStart,  // the run's first pass
  SeekTo,   // a given pass (the list's own)
  Stop,
};

// The viewer's speeds, in percent of the run's own; 100 is the start.
constexpr std::array<int, 5> ViewerSpeeds = {25, 50, 100, 200, 400};
constexpr int64_t ViewerJump = 200;  // 5 s at full speed

// A command of a list, given after the viewer's `Tick`th look at its
// commands (one after every pass played, and one every frame while paused).
struct ViewerStep {
  int64_t Tick = 0;
  ViewerCommand What = ViewerCommand::None;
  int64_t Target = 0;  // SeekTo's pass
};

struct ViewerControls {
  bool Keys = false;               // the window's keys and gamepad drive it
  std::vector<ViewerStep> Script;  // or this list, in Tick order
  // Where the pass, the total and the speed are shown; null: nowhere.
  Platform* Caption = nullptr;
  // Set when the process is asked to end (a signal): the run stops, paused
  // or not, so that its playback folder goes with it. Null: never.
  const std::atomic<bool>* Interrupt = nullptr;
  bool Interrupted() const { return Interrupt && Interrupt->load(std::memory_order_relaxed); }
  bool On() const { return Keys || !Script.empty(); }
};

// The keys' commands: fixed keyboard keys first, then the run's bound game
// keys, which a gamepad presses (pause, jump, left, right, up, down, save).
struct ViewerKey {
  int Key;
  ViewerCommand What;
};
std::vector<ViewerKey> ViewerKeys(const std::array<int16_t, 8>& gameKeys);

// The keys as `--help` and the man page list them.
const char* ViewerKeysHelp();

// A list of commands, one a line: "TICK WORD" or "TICK seek PASS", WORD one
// of pause, step, slower, faster, back, forward, start, stop; "#" begins a
// comment. False with `error` naming the line.
bool ParseViewerScript(const std::string& text, std::vector<ViewerStep>& out, std::string& error);

// "×½", "×2"…; empty at the run's own speed.
std::string SpeedMark(int percent);

}  // namespace hop
