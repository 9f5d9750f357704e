/*
 * Keeps a list of open controllers, changed by plug and unplug events. Once a frame, UpdatePadKeys
 * reads every pad, merges their controls and turns them into the game's bound keys. The resulting
 * 256-entry array goes to KeyState.
 */
#include "platform/sdl/gamepad.h"

namespace hop {

// Closes every pad still open.
Gamepads::~Gamepads() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

void Gamepads::HandleEvent(const SDL_Event& e, ComfortRequests& requests) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      // For the settings screen; the d-pad is not one of its choices.
      if (e.cbutton.button < PadButtonCount) requests.PadButton = e.cbutton.button;
      break;
    default:
      break;
  }
}

void Gamepads::OpenPad(int deviceIndex) {
  // Joysticks that SDL cannot treat as game controllers are ignored.
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A device already open is not opened a second time.
  for (SDL_GameController* pad : pads_) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
  }
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads_.push_back(pad);
}

// Unlike OpenPad's argument, this is the joystick instance id carried by the removal event, not a
// device index.
void Gamepads::ClosePad(SDL_JoystickID id) {
  for (auto it = pads_.begin(); it != pads_.end(); ++it) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
      SDL_GameControllerClose(*it);
      // Returns at once, so the iterator that erase invalidated is never advanced.
      pads_.erase(it);
      return;
    }
  }
}

void Gamepads::UpdatePadKeys(const std::array<int16_t, 8>& gameKeys, KeyState& state) const {
  // A stick must lean about a third of the way before it counts.
  constexpr int DeadZone = 11000;
  bool left = false, right = false, up = false, down = false;
  std::array<bool, 4> buttons{};
  for (SDL_GameController* pad : pads_) {
    auto held = [&](SDL_GameControllerButton b) {
      return SDL_GameControllerGetButton(pad, b) != 0;
    };
    int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    // Pads are merged: a d-pad held on one pad counts even when another pad's stick rests.
    left = left || held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -DeadZone;
    right = right || held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > DeadZone;
    up = up || held(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -DeadZone;
    down = down || held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > DeadZone;
    for (size_t i = 0; i < buttons.size(); ++i) {
      buttons[i] = buttons[i] || held(static_cast<SDL_GameControllerButton>(padKeys_[i]));
    }
  }
  std::array<bool, 256> keys{};
  auto hold = [&](int16_t vk, bool on) {
    // An entry outside 0..255, such as a negative one, holds nothing.
    if (on && vk >= 0 && vk < 256) keys[static_cast<size_t>(vk)] = true;
  };
  // Bound keys in order: jump, spare, left, right, down, up, pause, save.
  hold(gameKeys[0], buttons[0]);
  hold(gameKeys[1], buttons[1]);
  hold(gameKeys[2], left);
  hold(gameKeys[3], right);
  hold(gameKeys[4], down);
  hold(gameKeys[5], up);
  hold(gameKeys[6], buttons[2]);
  hold(gameKeys[7], buttons[3]);
  // The whole array is replaced each frame, so a control let go releases its key.
  state.SetPadKeys(keys);
}

}  // namespace hop
