/*
 * Decides which window comfort, if any, a key going down asks for. Before offering a comfort it
 * checks the game's eight bound keys, so a key the game binds goes to the game instead of the
 * window.
 */
#include "platform/sdl/comfort_keys.h"

#include <algorithm>

#include "core/virtual_keys.h"

namespace hop {

namespace {

// True when any of the eight bound entries equals any of `codes`.
bool Bound(const std::array<int16_t, 8>& bound, std::initializer_list<int> codes) {
  return std::any_of(bound.begin(), bound.end(), [&](int16_t b) {
    return std::find(codes.begin(), codes.end(), b) != codes.end();
  });
}

}  // namespace

ComfortKey ComfortKeyOf(int code, bool alt, bool ctrl, const std::array<int16_t, 8>& bound) {
  // Assumes consecutive function-key codes from vk::F1, so F1 + 10 is F11.
  constexpr int F2 = vk::F1 + 1, F11 = vk::F1 + 10, F12 = vk::F1 + 11;
  // Binding any form of a modifier (generic, left or right) turns off every combination made with
  // it.
  const bool altBound = Bound(bound, {vk::Alt, vk::LeftAlt, vk::RightAlt});
  const bool ctrlBound = Bound(bound, {vk::Control, vk::LeftControl, vk::RightControl});
  switch (code) {
    case vk::F1:
      return Bound(bound, {vk::F1}) ? ComfortKey::None : ComfortKey::SettingsScreen;
    case F2:
      return Bound(bound, {F2}) ? ComfortKey::None : ComfortKey::LibraryScreen;
    case F11:
      return Bound(bound, {F11}) ? ComfortKey::None : ComfortKey::Fullscreen;
    case F12:
      return Bound(bound, {F12}) ? ComfortKey::None : ComfortKey::Screenshot;
    case vk::Enter:
      // Only the Alt binding matters here: Alt+Enter toggles fullscreen even if the game binds
      // Enter, but not if it binds Alt.
      return alt && !altBound ? ComfortKey::Fullscreen : ComfortKey::None;
    case vk::Equals:  // the = and + key
    case vk::NumpadAdd:
      return ctrl && !ctrlBound ? ComfortKey::Larger : ComfortKey::None;
    case vk::Minus:
    case vk::NumpadSubtract:
      return ctrl && !ctrlBound ? ComfortKey::Smaller : ComfortKey::None;
    default:
      return ComfortKey::None;
  }
}

}  // namespace hop
