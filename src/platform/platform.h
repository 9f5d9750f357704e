// The one interface through which the program meets the machine. Two
// backends implement it: sdl/ for the desktop, headless/ for tests, replays
// and benchmarks. Nothing else in the program touches the system.
#pragma once

#include <cstdint>
#include <string>

#include "platform/media.h"
#include "platform/surface.h"

namespace hop {

enum class MessageIcon { Information, Warning };

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Process ---------------------------------------------------------------
  // True when this is the only running copy for the program folder. The claim
  // lasts until the process ends.
  virtual bool ClaimSingleInstance(const std::string& programDir) = 0;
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
  virtual std::string AskOpenFile(const std::string& title, const std::string& filterName,
                                  const std::string& pattern, const std::string& initialDir) = 0;

  // --- Sound -----------------------------------------------------------------
  // Runs one sound request. Returns true when it succeeded; a status query
  // answers in `mode`.
  virtual bool Media(const MediaRequest& request, ChannelMode& mode) = 0;

  // --- Pictures and text -------------------------------------------------------
  // Loads a picture file (BMP, PNG, GIF, JPEG) into `out` at its own size.
  virtual bool LoadPicture(const std::string& path, Surface& out, std::string& error) = 0;
  // Prints UTF-8 text with the top-left of its first character cell at (x, y),
  // `pixelSize` pixels of em height, transparent background, clipped.
  virtual void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                        const std::string& utf8) = 0;
};

}  // namespace hop
