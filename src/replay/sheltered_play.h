// Watching a best run from the library screen: the run plays in the window
// in a program of its own, over a copy of nothing the player has, and the
// player's program goes on where it stood when the run ends or is stopped.
#pragma once

#include <atomic>
#include <string>

#include "platform/platform.h"
#include "replay/play_run.h"
#include "shell/main_loop.h"

namespace hop {

// Plays the replay `file` with PlayRun over `platform` (the player's own,
// beneath any relay of the player's program), in a playback folder made
// from the player's folders, in the player's language. Nothing of the
// player's is written, claimed or closed: the window, its comforts, its
// caption, the lock and the player's sounds stay as they were. `detail`:
// why it did not play in sync.
// `interrupt`: set when the process is asked to end, which stops the run.
RunVerdict WatchReplayIn(Platform& platform, const Program& player, const std::string& file,
                         std::string& detail, const std::atomic<bool>* interrupt = nullptr);

// Plays an opened `run` in `window` as a watched run: the played program
// neither claims the lock nor closes, renames or changes the comforts of
// the window, and its sounds are its own. The viewer's place is cleared
// from the window at the end.
RunVerdict PlaySheltered(PlayRun& run, Platform& window);

// The notice (untranslated) of how a watched run went; null when the
// person watching stopped it.
const char* WatchNotice(RunVerdict verdict);

// Stands between the frame loop and its observer: after a pass in which the
// library screen asked to watch a best run, plays it, then shows how it went
// as a notice. The player's passes do not count the watched ones.
class WatchingObserver : public FrameObserver {
 public:
  WatchingObserver(Platform& platform, FrameObserver* inner) : platform_(platform), inner_(inner) {}

  void BeforePass(Program& p, int64_t pass) override {
    if (inner_) inner_->BeforePass(p, pass);
  }
  void AfterPass(Program& p, int64_t pass) override;
  bool StopRequested() override { return inner_ && inner_->StopRequested(); }

  // Called with how each watched run ended (the window prints it).
  void (*Report)(RunVerdict verdict, const std::string& file, const std::string& detail) = nullptr;
  // Set when the process is asked to end: a watched run stops at once.
  const std::atomic<bool>* Interrupt = nullptr;

 private:
  Platform& platform_;
  FrameObserver* inner_;
};

}  // namespace hop
