/*
 * Builds SDL events by hand and pushes them onto SDL's own queue, so they reach the backend
 * through the same event handling as real input. Key, focus, close-box and drop events are each
 * filled in and queued at once through Push. The virtual pad functions need AttachVirtualPad
 * first: SetVirtualPad and SetVirtualPadStick find the pad again on each call and return false
 * while none is attached.
 */
#include "platform/sdl/synthetic_events.h"

#include <SDL.h>

namespace hop {

namespace {

// Stamps the event with the current tick, as SDL's own events carry one. SDL_PushEvent returns 1
// only when the event was queued, so a filtered event also counts as failure.
bool Push(SDL_Event& e) {
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

bool PushWindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  return Push(e);
}

}  // namespace

bool PushSyntheticKey(int scancode, bool down, int modifiers) {
  SDL_Event e{};
  // Only the Alt and Ctrl bits are read, and they become the left-hand modifier keys.
  e.key.keysym.mod = static_cast<Uint16>(((modifiers & AltHeld) ? KMOD_LALT : 0) |
                                         ((modifiers & CtrlHeld) ? KMOD_LCTRL : 0));
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  // The key code follows from the scancode through the current keyboard layout, as in a real key
  // event.
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  return Push(e);
}

bool PushSyntheticFocus(bool gained) {
  return PushWindowEvent(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool PushSyntheticCloseBox() { return PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }

bool PushSyntheticDrop(const std::string& path) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(path.c_str());  // the receiver frees it, as SDL's own drops
  return Push(e);
}

namespace {

// The one virtual pad's device index, or -1.
int VirtualPadIndex() {
  // Returns the first virtual joystick in SDL's device list.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickIsVirtual(i)) return i;
  }
  return -1;
}

// Opened for setting its controls; SDL keeps one joystick object per device.
SDL_Joystick* VirtualPad() {
  int index = VirtualPadIndex();
  if (index < 0) return nullptr;
  // Reuses the joystick object SDL already has for the device, and opens one only when there is
  // none.
  SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  return j ? j : SDL_JoystickOpen(index);
}

}  // namespace

bool AttachVirtualPad() {
  // Attaching again while a virtual pad exists adds no second one.
  if (VirtualPadIndex() >= 0) return true;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // Every button and axis is there, so SDL maps it as a standard controller.
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Hopscape test pad";
  // SDL returns the new device's index, or -1 on failure.
  return SDL_JoystickAttachVirtualEx(&desc) >= 0;
}

bool SetVirtualPad(VirtualPadControl control, bool down) {
  SDL_Joystick* j = VirtualPad();
  if (!j) return false;
  SDL_GameControllerButton b = SDL_CONTROLLER_BUTTON_A;
  switch (control) {
    case VirtualPadControl::South:
      b = SDL_CONTROLLER_BUTTON_A;
      break;
    case VirtualPadControl::East:
      b = SDL_CONTROLLER_BUTTON_B;
      break;
    case VirtualPadControl::Start:
      b = SDL_CONTROLLER_BUTTON_START;
      break;
    case VirtualPadControl::Back:
      b = SDL_CONTROLLER_BUTTON_BACK;
      break;
    case VirtualPadControl::Left:
      b = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
      break;
    case VirtualPadControl::Right:
      b = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
      break;
    case VirtualPadControl::Up:
      b = SDL_CONTROLLER_BUTTON_DPAD_UP;
      break;
    case VirtualPadControl::Down:
      b = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
      break;
  }
  return SDL_JoystickSetVirtualButton(j, b, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SetVirtualPadStick(int x, int y) {
  SDL_Joystick* j = VirtualPad();
  // If setting X fails, Y is not set.
  return j &&
         SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x)) == 0 &&
         SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y)) == 0;
}

void DetachVirtualPad() {
  int index = VirtualPadIndex();
  // With no virtual pad attached, nothing happens.
  if (index >= 0) SDL_JoystickDetachVirtual(index);
}

}  // namespace hop
