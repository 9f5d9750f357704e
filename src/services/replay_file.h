// Replay files: a run's start (game, seed, settings), its input in the
// runner's script syntax, and digests of the program state along the way,
// so that a playback can tell where it left the recorded run.
//
// Version 1 starts at program start from one seed. Version 2 starts at the
// start of a pass, usually the one in which a round is started from a menu:
// it holds the generator's state there, what of the shell the round's rules
// read (frame counter, menu, key gates, round end), the game speed and, for
// a resumed round, the save file's bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/program.h"
#include "core/script_event.h"
#include "services/state_fields.h"

namespace hop {

constexpr int64_t ReplayCheckPeriod = 100;  // passes between two check lines
// More than a day of play: a later pass number marks a malformed file, so
// that a stranger's replay cannot keep a playback running for days.
constexpr int64_t MaxReplayPass = 4'000'000;
// Restoring the generator draws this many numbers at most (about a second).
constexpr uint64_t MaxReplayDraws = 100'000'000;
// The largest save file a replay may carry, as the save reader's own limit.
constexpr size_t MaxReplaySaveBytes = MaxSaveFileBytes;

struct ReplayCheck {
  int64_t Pass = 0;
  std::string Digest;
};

// Where a version-2 replay starts: the program as the start of a pass finds
// it, before the pass's input.
struct ReplayRoundStart {
  uint64_t Seed = 1;                // the generator: seeded with Seed,
  uint64_t Draws = 0;               // then Draws numbers drawn
  int32_t Frame = 0;                // the frame counter
  GameMode Mode = GameMode::Title;  // the menu: Title, ClearShown, TimeUpShown or MissShown
  int16_t Cursor = 0;
  RoundEnd End;
  std::vector<std::pair<int, int32_t>> Gates;  // key gates that are not 0, in key order
  bool HasSave = false;
  std::string Save;  // the save file's bytes, for a round resumed in the replay
};

// The start of a version-2 replay taken from a program at the start of a
// pass (its save is the caller's: set HasSave and Save for a resumed round).
ReplayRoundStart RoundStartOf(const ProgramState& p);

struct ReplayData {
  int Version = 1;
  // The version of the state digests its checks hold (StateDigestVersion
  // when it was made); files without a digest line hold the first.
  int DigestVersion = 1;
  std::string GamePath;    // as given on the command line; empty: no game
  std::string GameSha256;  // hex; "none" when no game was given
  uint64_t Seed = 1;       // version 1
  int SpeedPercent = 100;  // one of GameSpeeds; version 1 plays at 100
  ReplayRoundStart Round;  // version 2
  bool HasSettings = false;
  std::string SettingsRecord;           // the settings file's record, without its line end
  std::vector<std::string> EventLines;  // as written, in order
  std::vector<ScriptEvent> Events;
  std::vector<std::string> DialogAnswers;  // open-file dialog answers, in order
  std::vector<ReplayCheck> Checks;
  int64_t End = 0;
};

// Reads a whole replay file, either version. False with `error` naming the
// line; a file is refused whole, before anything of it is played.
bool ParseReplay(const std::string& text, ReplayData& replay, std::string& error);
bool ReadReplayFile(const std::string& path, ReplayData& replay, std::string& error);
// A run's file by its name: *.replay or *.hopscape-replay, in any case.
bool IsRunFileName(const std::string& path);
// The whole file for `replay`.
std::string ReplayText(const ReplayData& replay);

// One line of a value taken from outside (a path, the settings record, a
// dialog answer): "WORD VALUE", or "WORD-escaped VALUE" with the library's
// escapes when the value holds a line break.
std::string ReplayValueLine(const std::string& word, const std::string& value);

// The header lines (format, digest version, game, its SHA-256, seed or round
// start, settings, speed), line ends included; `replay.Version` picks the
// format.
std::string ReplayHeader(const ReplayData& replay);

// Lowercase hex SHA-256 of a file's bytes; false with `error` when unreadable.
bool FileSha256(const std::string& path, std::string& hex, std::string& error);

// Compares the game file named by the replay with the recorded digest.
// False with `error` when it differs or cannot be read.
bool GameMatches(const ReplayData& replay, std::string& error);

// Compares a playback with the replay's check lines, pass by pass. The
// digests must be of this program's version (StateDigestVersion); a run of
// another version cannot be checked, and is not played.
class ReplayChecker {
 public:
  explicit ReplayChecker(const ReplayData& replay) : replay_(replay) {}
  // After pass `pass`: compares its check line, if it has one.
  void AfterPass(const Program& p, int64_t pass, int32_t frameSeen);
  bool Diverged() const { return !divergence_.empty(); }
  bool Finished(int64_t pass) const { return Diverged() || pass >= replay_.End; }
  const std::string& Divergence() const { return divergence_; }
  int ChecksPassed() const { return passed_; }

 private:
  const ReplayData& replay_;
  size_t next_ = 0;
  int passed_ = 0;
  std::string divergence_;
};

}  // namespace hop
