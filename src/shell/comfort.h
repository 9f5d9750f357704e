// Comforts around the game: the comfort file, the settings screen on F1,
// screenshots and dropped games. None of them changes how a game plays.
#pragma once

#include <array>
#include <string>

#include "core/program.h"

namespace hop {

// Caption notices, in the program's own words (shown in the player's
// language): a game dropped or handed over where none can open waits for
// the title menu; a recording or a playback holds one game and turns others
// away.
inline constexpr const char* GameWaitsNotice = "タイトルメニューに戻るとこのゲームを開きます";
inline constexpr const char* GameRefusedNotice = "記録中と再生中はほかのゲームを開けません";

// Where the comfort file lives: beside the settings file.
std::string ComfortPath(const Program& p);

// The comfort file's text for `c`, and the choices read from such a text
// (unknown or bad lines leave their choice as it was).
std::string ComfortRecord(const ComfortChoices& c);
void ReadComfortRecord(const std::string& text, ComfortChoices& c);

// Reads the comfort file and applies it to the window; at start-up.
void LoadComforts(Program& p);
// The player's choices as their comfort file holds them, for a window that
// shows a run before any program of the player's has started.
ComfortChoices PlayerComforts(const std::string& programDir, const Folders& places);

// Sets the game speed (one of GameSpeeds) as the settings screen does: kept
// in the comfort file, pacing the frames from this pass on.
void UseGameSpeed(Program& p, int percent);

// Once a pass, after the window's events: screenshots, drops, the settings
// screen, and the comfort file kept up to date. True when the game is
// frozen for this pass (the settings screen was open).
bool ComfortPass(Program& p);

// The codes of the eight bound keys: jump, spare, left, right, down, up,
// pause, save.
std::array<int16_t, 8> BoundKeyCodes(const Settings& c);

}  // namespace hop
