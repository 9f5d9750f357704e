// Watching a replay in a running program. The viewer stands between the
// program and its real platform: it answers the game's keys, focus, close
// requests and file dialog from the replay and passes everything else
// (window, pictures, sound, clock) through.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/relay.h"
#include "replay/kept_states.h"
#include "replay/run_keys.h"
#include "replay/viewer_controls.h"
#include "services/replay_file.h"
#include "shell/main_loop.h"

namespace hop {

// Plays a replay in a running program, at the game speed it was played at.
// The game's queries are answered from the replay; of the real keyboard
// only Escape counts, which stops, and closing the window stops too. The
// replay's own presses of the window's keys (F1, F2, F12) press nothing.
// PlayRun (replay/play_run.h) sets one up; this is its relay and observer.
class ReplayViewer : public PlatformRelay, public FrameObserver {
 public:
  // `speedPercent`: the game speed to play at (one of GameSpeeds); 0: the
  // replay's own. `next`: another observer of the run, told of every pass
  // after the viewer (a trace), which may stop it too.
  // `controls`: what the person watching may do (pause, step, speed,
  // seek); none by default, and the run plays through as recorded.
  ReplayViewer(Platform& inner, const ReplayData& replay, int speedPercent = 0,
               FrameObserver* next = nullptr, ViewerControls controls = {});

  void BeforePass(Program& p, int64_t pass) override;
  void AfterPass(Program& p, int64_t pass) override;
  bool StopRequested() override;

  int PumpEvents() override;
  bool IsActiveWindow() override { return keys_.IsActiveWindow(); }
  bool QueryKey(int vk) override { return keys_.QueryKey(vk); }
  void SetGameKeys(const std::array<int16_t, 8>& keys) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override;
  ComfortRequests TakeComfortRequests() override;
  // The viewer's speed runs the clock the frames are paced by; a seek's
  // passes play no sound and show no picture.
  uint32_t Ticks() override;
  void Idle(uint32_t ms) override;
  void Present(const Surface& screen) override;
  bool Media(const MediaRequest& request, ChannelMode& mode) override;

  // Stopped by the person watching, or by the next observer.
  bool StoppedByViewer() const { return stopped_; }
  // Why a version-2 replay's round could not start; empty when it did.
  const std::string& RoundError() const { return roundError_; }
  const ReplayChecker& Checker() const { return checker_; }
  int64_t Pass() const { return pass_; }            // the last pass begun
  int64_t PassesPlayed() const { return played_; }  // every pass, a seek's unshown ones too
  const KeptStates& Kept() const { return kept_; }

 private:
  // viewer_seek.cpp: the controls.
  void Control(Program& p);
  void Obey(Program& p, ViewerCommand what, int64_t target);
  std::vector<ViewerStep> TakeCommands();
  void Hold(Program& p);
  void Seek(Program& p, int64_t target);
  bool StepUnshown(Program& p);
  void SeekTurn(Program& p, bool yield);
  void Played(Program& p);
  void SetSpeed(int index);
  void ShowCaption(const Program& p);
  std::string SaveFile(const Program& p) const;

  const ReplayData& replay_;
  int speed_;
  FrameObserver* next_;
  RunKeys keys_;
  ReplayChecker checker_;
  size_t dialogs_ = 0;
  int64_t pass_ = 0;
  int64_t played_ = 0;
  int32_t frameSeen_ = 0;
  bool stopped_ = false;
  std::string roundError_;
  // The controls.
  ViewerControls controls_;
  KeptStates kept_;
  int64_t furthest_ = 0;  // the furthest pass played: every pass up to it was checked
  bool started_ = false;
  bool paused_ = false;
  bool used_ = false;     // a control was used: the viewer then holds at the end
  bool leave_ = false;    // leave the hold for one pass (a step or a seek)
  bool seeking_ = false;  // playing a seek's passes, unshown and silent
  int speedIndex_ = 2;    // ViewerSpeeds[2]: the run's own
  int64_t tick_ = 0;
  size_t scriptNext_ = 0;
  std::array<int16_t, 8> gameKeys_ = DefaultGameKeys;
  std::array<bool, 256> wasDown_{};
  uint8_t heldShown_ = 0;  // the run's keys of the pass shown, for the input display
  uint32_t clockBase_ = 0, realBase_ = 0;
  std::string caption_;
};

}  // namespace hop
