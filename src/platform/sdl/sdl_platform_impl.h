// The desktop backend's class, for the files that make up its parts:
// sdl_platform.cpp (the window, its picture, comforts and dialogs) and
// events.cpp (the event queue and the keys). The rest of the program knows
// only MakeSdlPlatform, in sdl_platform.h.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/virtual_keys.h"
#include "platform/handoff.h"
#include "platform/pictures.h"
#include "platform/platform.h"
#include "platform/sdl/frame_pacing.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/key_state.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/text.h"

namespace hop {

// The part of SDL this backend uses, started first and stopped last.
struct SdlVideo {
  bool Up = false;
  bool Pads = false;
  SdlVideo();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

class SdlPlatform : public Platform {
 public:
  SdlPlatform() = default;
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool Open(std::string& error);

  bool ClaimSingleInstance(const std::string& lockPath) override;
  uint64_t TimeOfDaySeed() override;
  uint32_t Ticks() override { return pacing_.Ticks(); }
  void Idle(uint32_t ms) override;
  int PumpEvents() override;
  void ShowWindow() override;
  void CloseWindow() override;
  void SetCaption(const std::string& utf8) override;
  void Present(const Surface& screen) override;
  bool IsActiveWindow() override { return active_; }
  bool QueryKey(int vk) override { return keys_.Query(vk); }
  void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override;
  std::string AskSaveFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& suggestedName,
                          const std::string& unavailableText) override;
  bool Media(const MediaRequest& request, ChannelMode& mode) override;
  PictureLoad LoadPicture(const std::string& path, Surface& out, std::string& error) override;
  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override;
  void SetGameKeys(const std::array<int16_t, 8>& keys) override { gameKeys_ = keys; }
  void ShowKeysHeld(uint8_t held) override {
    givenHeld_ = held;
    heldGiven_ = true;
  }
  ComfortRequests TakeComfortRequests() override;
  WindowComforts Comforts() override;
  void SetComforts(const WindowComforts& choices) override;
  bool SaveScreenshot(const Surface& screen, const std::string& title, MessageText& error) override;
  bool SavePicture(const std::string& path, const Surface& s) override { return SavePng(path, s); }
  void ShowNotice(const std::string& utf8) override;
  void SetMidiOutput(std::unique_ptr<MidiOutput> midi) { media_.SetMidiOutput(std::move(midi)); }
  void ShowHeldKeysBeside(HeldKeysBeside beside) { beside_ = std::move(beside); }

 private:
  int HeldKeys();
  // True when the key went to the window rather than the game.
  bool TakeComfortKey(const SDL_KeyboardEvent& key);
  void SetScale(int scale);
  void SetFullscreen(bool on);
  void UpdateCaptionAndPointer();
  void BringWindowForward();
  void ReportFrameStats();

  SdlVideo video_;  // first member: stopped after everything below
  SdlMedia media_;
  TextRenderer text_;
  FramePacing pacing_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0;
  int textureH_ = 0;
  // The picture the window shows. An unchanged screen is not drawn again
  // (the title and pause screens often stand still), unless the window
  // system lost the window's contents.
  std::vector<Colour> shownPx_;
  bool redrawNeeded_ = true;
  bool shown_ = false;
  bool active_ = false;
  KeyState keys_;
  int lockFd_ = -1;
  // Games handed over by copies started later, while this one holds the lock.
  std::unique_ptr<HandoffListener> handoff_;
  std::string lockPath_;  // removed when the lock is given back
  // HOPSCAPE_FRAME_STATS: where to report the frame periods ("1": stderr).
  std::string statsTarget_;
  uint64_t lastPresent_ = 0;
  std::vector<double> periodsMs_;
  // When the first frame reached the shown window (microseconds since the
  // epoch), so that a benchmark can time the start from outside.
  int64_t firstFrameUnixUs_ = 0;
  // The renderer SDL settled on, which may not be the one asked for.
  std::string rendererName_;
  // Comforts.
  std::array<int16_t, 8> gameKeys_ = DefaultGameKeys;
  std::array<bool, 512> swallowed_{};  // comfort keys down, kept from the game
  ComfortRequests requests_;
  int scale_ = 1;
  bool fullscreen_ = false;
  bool showKeys_ = false;  // the game keys held, drawn over the window's picture
  uint8_t givenHeld_ = 0;  // the keys a playback holds, for the next picture
  bool heldGiven_ = false;
  int shownHeld_ = -1;     // the keys drawn over the picture shown; -1: none drawn
  HeldKeysBeside beside_;  // set: the input display goes there instead
  int besideShown_ = -1;
  SDL_Rect windowed_{};  // the window's place before fullscreen
  Gamepads pads_;
  std::string caption_ = "Hopscape";
  uint64_t noticeUntil_ = 0;  // ms; 0: the caption is shown
  uint64_t lastPointerMove_ = 0;
  bool pointerShown_ = true;
};

}  // namespace hop
