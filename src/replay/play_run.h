// The one way a run is played: `hopscape --replay`, the library's Watch,
// `hopscape-sim --replay` and, built into the page, the browser. PlayRun
// reads a replay, checks its game and the version of its digests, prepares
// its playback folder, sets a program up there with the user's language
// and plays it over the caller's platform through a ReplayViewer, checking
// the digests on the way.
//
// Whatever else watches a playback (the runner's trace, a viewer's
// controls) is a FrameObserver handed to Play: it sees every pass after the
// viewer and may stop the run. A new replay field is read by the replay
// file, written by its writers and applied here or in the viewer.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/message_text.h"
#include "core/program.h"
#include "platform/platform.h"
#include "replay/kept_states.h"
#include "replay/playback_folder.h"
#include "replay/viewer_controls.h"
#include "services/replay_file.h"
#include "shell/main_loop.h"

namespace hop {

// How a played run went.
enum class RunVerdict {
  InSync,        // played to its end, every check met
  Stopped,       // stopped by the person watching (Escape, the window closed) or the watcher
  Diverged,      // a check was not met: the run left its recorded course
  Unfinished,    // the program ended before the replay's last check
  Unplayable,    // the file, its folder or its round start cannot be played
  OtherGame,     // its game file is missing or not the one recorded (Force plays it)
  OtherVersion,  // its digests are of another version of the program: not played
};

struct PlayRunSetup {
  // The player's copy: the playback folder links its built-in sounds and
  // its saves (a run reads, never writes, the player's files).
  std::string ProgramDir;
  Folders Places;
  // Where the catalogue of the user's language is looked for; empty: the
  // player's copy's.
  std::vector<std::string> Catalogues;
  // The player's texts, taken instead of reading a catalogue.
  const std::unordered_map<std::string, std::string>* Texts = nullptr;
  bool Force = false;  // play it even when its game file is not the one recorded
  // A game not where the run says is looked for beside the run, then, when
  // set, among the games of the player's library (ProgramDir and Places),
  // by its digest.
  bool LookInLibrary = false;
  int SpeedPercent = 0;  // the game speed to play at; 0: the run's own
  // Pause, step, speed and seek for the person watching; none: the run
  // plays through as recorded.
  ViewerControls Controls;
};

class PlayRun {
 public:
  explicit PlayRun(PlayRunSetup setup);
  PlayRun(const PlayRun&) = delete;
  PlayRun& operator=(const PlayRun&) = delete;

  // Reads the replay `file`, checks that it can be played here and prepares
  // its playback folder. False: Verdict() and Detail() say why.
  bool Open(const std::string& file);
  // Plays the opened run over `platform` until its end, its divergence or
  // its stop, in a program of its own; the platform's window, sounds and
  // clock serve it, its keys do not (but Escape, which stops). `watcher`
  // sees every pass after the viewer and may stop the run.
  RunVerdict Play(Platform& platform, FrameObserver* watcher = nullptr);

  RunVerdict Verdict() const { return verdict_; }
  // Why it did not play in sync, naming the file or its game: in English,
  // and in the user's language.
  std::string Detail() const { return Render(detail_); }
  std::string ShownDetail() const;
  const ReplayData& Replay() const { return replay_; }
  const std::string& Folder() const { return folder_.Path(); }  // removed with the PlayRun
  int64_t Passes() const { return passes_; }                    // passes played
  // Every pass the program played, a seek's unshown ones included, and
  // what the viewer's kept states came to (nothing kept without controls).
  int64_t PassesPlayed() const { return played_; }
  const KeptFigures& Kept() const { return kept_; }

 private:
  RunVerdict Conclude(RunVerdict verdict, MessageText detail);
  // Points the run at its game found elsewhere; false when it is nowhere.
  bool FindMovedGame();

  PlayRunSetup setup_;
  std::unordered_map<std::string, std::string> texts_;
  std::string file_;
  ReplayData replay_;
  ReplayFolder folder_;
  bool open_ = false;
  RunVerdict verdict_ = RunVerdict::Unplayable;
  MessageText detail_;
  int64_t passes_ = 0;
  int64_t played_ = 0;
  KeptFigures kept_;
};

}  // namespace hop
