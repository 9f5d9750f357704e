// Comforts around the game: the comfort file, the settings screen on F1,
// screenshots and dropped games. None of them changes how a game plays.
#pragma once

#include <array>
#include <span>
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

// A comfort's row of its own on the settings screen: Left steps it by -1,
// Right by +1, Enter by EnterStep.
struct ScreenChoice {
  const char* Label = nullptr;  // in Japanese, translated by the catalogue; null: no row
  int Place = -1;               // among the screen's choice rows, top first
  std::string (*Shown)(const Program&, const ComfortChoices&) = nullptr;
  void (*Change)(Program&, int step) = nullptr;
  int EnterStep = 0;
};

// One comfort: its `key=value` line in the comfort file and its row on the
// settings screen. Which backend applies it follows from its member: the
// window the `Window` part, the shell the rest.
struct ComfortRow {
  const char* Key;
  // Written even at its default, as the first files were; a later comfort
  // writes no line at its default, so that older files stay as they were.
  bool Always;
  const char* Example;  // a value other than the default, for tests
  std::string (*Write)(const ComfortChoices&);
  // False for a value it does not take, which leaves the choice as it was.
  bool (*Read)(const std::string& value, ComfortChoices&);
  ScreenChoice Screen;  // none for the pad's buttons, bound on the rows of their keys
};
// Every comfort, in the file's order.
std::span<const ComfortRow> ComfortRows();
// The settings screen's choice rows: how many, and the one at `place`.
int ScreenChoiceCount();
const ScreenChoice& ScreenChoiceAt(int place);

// The player's choices, the window's part as the window has it now.
ComfortChoices CurrentComforts(Program& p);

// The comfort file's text for `c`, and the choices read from such a text
// (unknown or bad lines leave their choice as it was).
std::string ComfortRecord(const ComfortChoices& c);
void ReadComfortRecord(const std::string& text, ComfortChoices& c);

// Sets the player's choices and gives the window its part.
void ApplyComforts(Program& p, const ComfortChoices& c);
// Reads the comfort file and applies it; at start-up.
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
