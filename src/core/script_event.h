// One event of an input script: keys, focus, a close request or a game
// handed over by another copy, applied before the pass it names. Scripts
// drive the headless runner; replays store the same events, but for
// handed-over games, which a replay cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hop {

struct ScriptEvent {
  enum class Kind { Down, Up, Tap, FocusOff, FocusOn, Close, Handoff };
  int64_t Pass = 0;
  Kind What = Kind::Down;
  std::vector<int> Keys;
  std::string Path;  // the handed-over game
};

}  // namespace hop
