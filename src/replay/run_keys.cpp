/*
 * Turns a replay's events into key, focus and close state, pass by pass. The constructor sorts
 * event indices by pass once; Apply advances through them as passes rise, and QueryKey,
 * IsActiveWindow and TakeCloses answer from the state it leaves.
 */
#include "replay/run_keys.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

namespace hop {

// The stable sort keeps file order within a pass: passes 5, 2, 5 give the order 1, 0, 2.
RunKeys::RunKeys(const std::vector<ScriptEvent>& events) : events_(&events) {
  std::vector<size_t> order(events.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return events[a].Pass < events[b].Pass; });
  order_ = std::make_shared<const std::vector<size_t>>(std::move(order));
}

bool RunKeys::WindowKey(int vk) const {
  constexpr int F2 = vk::F1 + 1, F12 = vk::F1 + 11;
  if (vk != vk::F1 && vk != F2 && vk != F12) return false;
  return std::find(gameKeys_.begin(), gameKeys_.end(), vk) == gameKeys_.end();
}

void RunKeys::Apply(int64_t pass) {
  const std::vector<ScriptEvent>& events = *events_;
  const std::vector<size_t>& order = *order_;
  // Events of passes below `pass` are consumed with no effect. An up clears only the down state,
  // so a press and release in one pass still answers true once.
  for (; next_ < order.size() && events[order[next_]].Pass <= pass; ++next_) {
    const ScriptEvent& ev = events[order[next_]];
    if (ev.Pass != pass) continue;
    for (int vk : ev.Keys) {
      if (vk < 0 || vk > 255) continue;
      const auto k = static_cast<size_t>(vk);
      if (ev.What == ScriptEvent::Kind::Up) {
        down_[k] = false;
      } else if (!WindowKey(vk)) {
        if (ev.What == ScriptEvent::Kind::Down) down_[k] = true;
        latched_[k] = true;
      }
    }
    if (ev.What == ScriptEvent::Kind::FocusOff) active_ = false;
    if (ev.What == ScriptEvent::Kind::FocusOn) active_ = true;
    if (ev.What == ScriptEvent::Kind::Close) closes_++;
    // A replay holds no handed-over games: its reader refuses them.
  }
}

bool RunKeys::QueryKey(int vk) {
  if (vk < 0 || vk > 255) return false;
  const auto k = static_cast<size_t>(vk);
  const bool result = down_[k] || latched_[k];
  latched_[k] = false;
  return result;
}

int RunKeys::TakeCloses() {
  const int n = closes_;
  closes_ = 0;
  return n;
}

}  // namespace hop
