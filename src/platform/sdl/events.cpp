// The event queue, emptied once a frame: window changes, the keyboard (its
// comfort keys taken before the game sees them), the pointer, dropped files
// and gamepads; and the games other copies hand over.
#include <utility>

#include "platform/sdl/comfort_keys.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_platform_impl.h"

namespace hop {

int SdlPlatform::PumpEvents() {
  int closeRequests = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closeRequests++;
        break;
      case SDL_WINDOWEVENT:
        // The program has one window; message boxes are not SDL windows.
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closeRequests++;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            redrawNeeded_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            active_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            active_ = false;
            keys_.ReleaseAll();
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        if (!TakeComfortKey(e.key)) keys_.Press(e.key.keysym.scancode);
        break;
      case SDL_KEYUP:
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < 512 &&
            swallowed_[e.key.keysym.scancode]) {
          swallowed_[e.key.keysym.scancode] = false;
        } else {
          keys_.Release(e.key.keysym.scancode);
        }
        break;
      case SDL_MOUSEMOTION:
        lastPointerMove_ = Ticks();
        if (!pointerShown_) {
          SDL_ShowCursor(SDL_ENABLE);
          pointerShown_ = true;
        }
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          requests_.DroppedFiles.emplace_back(e.drop.file);
          SDL_free(e.drop.file);
        }
        break;
      default:
        pads_.HandleEvent(e, requests_);
        break;
    }
  }
  pads_.UpdatePadKeys(gameKeys_, keys_);
  UpdateCaptionAndPointer();
  return closeRequests;
}

bool SdlPlatform::TakeComfortKey(const SDL_KeyboardEvent& key) {
  int scancode = key.keysym.scancode;
  if (scancode < 0 || scancode >= 512) return false;
  if (swallowed_[scancode]) return true;  // a repeat of a comfort key
  bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  ComfortKey comfort = ComfortKeyOf(VirtualKeyOfScancode(scancode), alt, ctrl, gameKeys_);
  if (comfort == ComfortKey::None) return false;
  swallowed_[scancode] = true;
  switch (comfort) {
    case ComfortKey::SettingsScreen:
      requests_.SettingsScreen = true;
      break;
    case ComfortKey::LibraryScreen:
      requests_.LibraryScreen = true;
      break;
    case ComfortKey::Screenshot:
      requests_.Screenshot = true;
      break;
    case ComfortKey::Fullscreen:
      SetFullscreen(!fullscreen_);
      break;
    case ComfortKey::Larger:
      SetScale(scale_ + 1);
      break;
    case ComfortKey::Smaller:
      SetScale(scale_ - 1);
      break;
    case ComfortKey::None:
      break;
  }
  return true;
}

ComfortRequests SdlPlatform::TakeComfortRequests() {
  // Looked at once a frame. A handed-over game comes as a dropped one does,
  // and the window comes forward to show what became of it.
  if (handoff_) {
    for (std::string& path : handoff_->Take()) {
      requests_.DroppedFiles.push_back(std::move(path));
      BringWindowForward();
    }
  }
  ComfortRequests r = std::move(requests_);
  requests_ = ComfortRequests{};
  // Said in the caption by the shell, in the player's language.
  r.Sound = media_.TakeSoundTrouble();
  return r;
}

}  // namespace hop
