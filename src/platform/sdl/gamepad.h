// Gamepads, opened as they are plugged in. A pad's d-pad and left stick hold
// the game's direction keys, and four chosen buttons its jump, spare, pause
// and save keys.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/key_state.h"

namespace hop {

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Takes a pad's event: a pad plugged in or out, or a button pressed (noted
  // in `requests` for the settings screen). Other events change nothing.
  void HandleEvent(const SDL_Event& e, ComfortRequests& requests);
  // Holds down, in `state`, the bound keys (jump, spare, left, right, down,
  // up, pause, save) whose controls are held on any pad now.
  void UpdatePadKeys(const std::array<int16_t, 8>& gameKeys, KeyState& state) const;

  // The buttons acting as the jump, spare, pause and save keys.
  const std::array<PadButton, 4>& PadKeys() const { return padKeys_; }
  void SetPadKeys(const std::array<PadButton, 4>& padKeys) { padKeys_ = padKeys; }

 private:
  void OpenPad(int deviceIndex);
  void ClosePad(SDL_JoystickID id);

  std::vector<SDL_GameController*> pads_;
  std::array<PadButton, 4> padKeys_ = WindowComforts{}.PadKeys;
};

}  // namespace hop
