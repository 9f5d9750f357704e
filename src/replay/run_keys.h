// The keys, the focus and the close requests of a run as its replay gives
// them, pass by pass: what a playback answers the game's queries from. It
// answers as the headless runner's keys do, so that a run plays alike in the
// window, the runner and the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/script_event.h"
#include "core/virtual_keys.h"

namespace hop {

// Copyable: a playback may keep its state and take it up again.
class RunKeys {
 public:
  explicit RunKeys(const std::vector<ScriptEvent>& events);

  // Applies the events of `pass`, in the order the replay gives them.
  // Passes are applied in rising order; an event of a pass passed over is
  // never applied.
  void Apply(int64_t pass);
  // The game's bound keys: the window's own keys (F1, F2, F12) in a run
  // press nothing unless the game binds them, as in the runner.
  void SetGameKeys(const std::array<int16_t, 8>& keys) { gameKeys_ = keys; }

  // Down now, or pressed since the last query of this key.
  bool QueryKey(int vk);
  bool IsActiveWindow() const { return active_; }
  // Down now or pressed in this pass, without taking the press.
  bool Held(int vk) const {
    return vk >= 0 && vk < 256 &&
           (down_[static_cast<size_t>(vk)] || latched_[static_cast<size_t>(vk)]);
  }
  // The close requests since the last call.
  int TakeCloses();

 private:
  bool WindowKey(int vk) const;

  const std::vector<ScriptEvent>* events_;  // the replay's, which outlives the playback
  // The events' indices in pass order (file order within a pass), so that
  // a pass costs its own events and not the whole run's. Shared by the
  // copies a viewer keeps.
  std::shared_ptr<const std::vector<size_t>> order_;
  size_t next_ = 0;
  std::array<bool, 256> down_{}, latched_{};
  bool active_ = true;
  int closes_ = 0;
  std::array<int16_t, 8> gameKeys_ = DefaultGameKeys;
};

}  // namespace hop
