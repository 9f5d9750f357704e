// Replay files: a run's start (game, seed, settings), its input in the
// runner's script syntax, and digests of the program state along the way,
// so that a playback can tell where it left the recorded run.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/script_event.h"
#include "services/state_fields.h"

namespace hop {

constexpr int64_t ReplayCheckPeriod = 100;  // passes between two check lines

struct ReplayCheck {
  int64_t Pass = 0;
  std::string Digest;
};

struct ReplayData {
  std::string GamePath;    // as given on the command line; empty: no game
  std::string GameSha256;  // hex; "none" when no game was given
  uint64_t Seed = 1;
  bool HasSettings = false;
  std::string SettingsRecord;           // the settings file's record, without its line end
  std::vector<std::string> EventLines;  // as written, in order
  std::vector<ScriptEvent> Events;
  std::vector<std::string> DialogAnswers;  // open-file dialog answers, in order
  std::vector<ReplayCheck> Checks;
  int64_t End = 0;
};

// Reads a whole replay file. False with `error` naming the line.
bool ParseReplay(const std::string& text, ReplayData& replay, std::string& error);
bool ReadReplayFile(const std::string& path, ReplayData& replay, std::string& error);
// The whole file for `replay`.
std::string ReplayText(const ReplayData& replay);

// The header lines (format, game, digest, seed, settings), line ends included.
std::string ReplayHeader(const ReplayData& replay);

// Lowercase hex SHA-256 of a file's bytes; false with `error` when unreadable.
bool FileSha256(const std::string& path, std::string& hex, std::string& error);

// Compares the game file named by the replay with the recorded digest.
// False with `error` when it differs or cannot be read.
bool GameMatches(const ReplayData& replay, std::string& error);

// Compares a playback with the replay's check lines, pass by pass.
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
