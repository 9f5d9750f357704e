// The one interface through which the program meets the window, the keys,
// the sound and the pictures. Backends implement it: sdl/ for the desktop,
// web/ (built on sdl/) for the browser, headless/ for tests, replays and the
// playtester. Files, folders and the environment are met through files.h and
// system.h beside it; nothing outside src/platform/ touches the system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "platform/media.h"
#include "platform/picture_header.h"
#include "platform/surface.h"

namespace hop {

enum class MessageIcon { Information, Warning };

// Gamepad buttons by position, in the game-controller layer's order.
enum class PadButton : int {
  South,
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
};
constexpr int PadButtonCount = 11;

// What the window applies of the player's comforts (the shell keeps the
// rest); none of it changes how a game plays. The window may change the scale
// and fullscreen itself, on its keys, and reports them back.
struct WindowComforts {
  int Scale = 0;  // whole-number window scale; 0 lets the window pick
  bool Fullscreen = false;
  // Buttons acting as the jump, spare, pause and save keys.
  std::array<PadButton, 4> PadKeys = {PadButton::South, PadButton::East, PadButton::Start,
                                      PadButton::Back};
  // The game keys held, shown in a corner of the window's picture.
  bool ShowKeys = false;
  bool operator==(const WindowComforts&) const = default;
};

// Where a watched run is: the window says it in its caption; a page shows
// it beside its picture, with buttons for the viewer's keys.
struct ViewerShown {
  bool On = false;  // false: no run is being watched
  int64_t Pass = 0;
  int64_t Total = 0;
  bool Paused = false;
  std::string Line;  // pass / total, the speed and a pause or verdict, in the player's words
};

// What the sound device could not do, said once in the caption.
enum class SoundTrouble { None, NoMidiOutput, NoSoundDevice };

// Comfort keys and drops taken by the window since the previous call, and
// what the window has to tell the player; the shell words it in the
// player's language.
struct ComfortRequests {
  bool SettingsScreen = false;  // F1
  bool LibraryScreen = false;   // F2
  bool Screenshot = false;      // F12
  int PadButton = -1;           // the last gamepad button pressed, or -1
  std::vector<std::string> DroppedFiles;
  // Games dropped or handed over that a recording or a playback turned away.
  bool DropsRefused = false;
  SoundTrouble Sound = SoundTrouble::None;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Process ---------------------------------------------------------------
  // True when this is the only running copy holding the lock file (one per
  // program folder, or per user once installed). The claim lasts until the
  // process ends.
  virtual bool ClaimSingleInstance(const std::string& lockPath) = 0;
  // A seed taken from the time of day.
  virtual uint64_t TimeOfDaySeed() = 0;

  // --- Clock -----------------------------------------------------------------
  // Milliseconds on a 32-bit clock that wraps round.
  virtual uint32_t Ticks() = 0;
  // Waits a little, at most `ms` milliseconds, so that a caller polling the
  // clock does not burn the processor. May return early.
  virtual void Idle(uint32_t ms) = 0;

  // --- Window and events -----------------------------------------------------
  // Processes pending window events. Returns the number of close requests
  // that arrived; the caller runs its close handler once for each.
  virtual int PumpEvents() = 0;
  virtual void ShowWindow() = 0;
  virtual void CloseWindow() = 0;
  virtual void SetCaption(const std::string& utf8) = 0;
  // Copies the 224 x 224 screen buffer to the window.
  virtual void Present(const Surface& screen) = 0;
  // True when the program's window is the active window.
  virtual bool IsActiveWindow() = 0;

  // --- Keys ------------------------------------------------------------------
  // Virtual-key code 0..255. True when the key is down now or was pressed
  // since the previous query of this key; the query clears that record.
  virtual bool QueryKey(int vk) = 0;

  // --- Dialogs ---------------------------------------------------------------
  // A modal message box with an OK button.
  virtual void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) = 0;
  // The open-file dialog: the chosen file's full path, or empty on cancel.
  // When the machine has no dialog to show, `unavailableText` is shown in a
  // message box instead (and the result is empty).
  virtual std::string AskOpenFile(const std::string& title, const std::string& filterName,
                                  const std::string& pattern, const std::string& initialDir,
                                  const std::string& unavailableText) = 0;
  // The save-file dialog, offering `suggestedName` in `initialDir`: the
  // chosen path, or empty on cancel. Where no dialog can be shown,
  // `unavailableText` is shown instead; without one at all (the page), empty.
  virtual std::string AskSaveFile(const std::string& title, const std::string& filterName,
                                  const std::string& pattern, const std::string& initialDir,
                                  const std::string& suggestedName,
                                  const std::string& unavailableText) {
    (void)title, (void)filterName, (void)pattern, (void)initialDir, (void)suggestedName,
        (void)unavailableText;
    return {};
  }

  // --- Sound -----------------------------------------------------------------
  // Runs one sound request. Returns true when it succeeded; a status query
  // answers in `mode`.
  virtual bool Media(const MediaRequest& request, ChannelMode& mode) = 0;

  // --- Pictures and text -------------------------------------------------------
  // Loads a picture file (BMP, PNG, GIF, JPEG) into `out` at its own size;
  // a picture too large to load is refused from its header.
  virtual PictureLoad LoadPicture(const std::string& path, Surface& out, std::string& error) = 0;
  // Prints UTF-8 text with the top-left of its first character cell at (x, y),
  // `pixelSize` pixels of em height, transparent background, clipped.
  virtual void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                        const std::string& utf8) = 0;

  // --- Comforts around the game ----------------------------------------------
  // The eight bound keys (jump, spare, left, right, down, up, pause, save): the
  // gamepad acts as them, and a comfort key bound here is left to the game.
  virtual void SetGameKeys(const std::array<int16_t, 8>& keys) { (void)keys; }
  virtual ComfortRequests TakeComfortRequests() { return {}; }
  // The window's comforts as it applied them.
  virtual WindowComforts Comforts() { return {}; }
  // Applies the choices as far as the display allows.
  virtual void SetComforts(const WindowComforts& choices) { (void)choices; }
  // Saves the screen buffer as a PNG in the user's pictures, named after
  // `title` and the time; never over another file. False with `error`.
  virtual bool SaveScreenshot(const Surface& screen, const std::string& title, MessageText& error) {
    (void)screen, (void)title;
    error = Say("there is no pictures folder");
    return false;
  }
  // Writes `s` as a PNG file at `path` (the library's thumbnails). False
  // when it could not be written.
  virtual bool SavePicture(const std::string& path, const Surface& s) {
    (void)path, (void)s;
    return false;
  }
  // Shows a short notice in place of the caption for two seconds.
  virtual void ShowNotice(const std::string& utf8) { (void)utf8; }
  // The bound keys a playback holds in this pass (bit i: the i-th key of
  // SetGameKeys), for the input display of the next picture; without it a
  // window shows the keys held on its own keyboard and gamepad.
  virtual void ShowKeysHeld(uint8_t held) { (void)held; }
  // Where a watched run is, each time it changes (a window has its caption).
  virtual void ShowViewer(const ViewerShown& shown) { (void)shown; }
};

}  // namespace hop
