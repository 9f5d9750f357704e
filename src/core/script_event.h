// One event of an input script: keys, focus or a close request, applied
// before the pass it names. Scripts drive the headless runner; replays
// store the same events.
#pragma once

#include <cstdint>
#include <vector>

namespace hop {

struct ScriptEvent {
  enum class Kind { Down, Up, Tap, FocusOff, FocusOn, Close };
  int64_t Pass = 0;
  Kind What = Kind::Down;
  std::vector<int> Keys;
};

}  // namespace hop
