#include "replay/viewer.h"

#include "core/virtual_keys.h"
#include "replay/record.h"
#include "replay/round_start.h"
#include "shell/comfort.h"

namespace hop {

ComfortRequests ReplayViewer::TakeComfortRequests() {
  return WithoutSettingsOrDrops(Inner().TakeComfortRequests());
}

ReplayViewer::ReplayViewer(Platform& inner, const ReplayData& replay, int speedPercent,
                           FrameObserver* next, ViewerControls controls)
    : PlatformRelay(inner),
      replay_(replay),
      speed_(speedPercent > 0 ? speedPercent : replay.SpeedPercent),
      next_(next),
      keys_(replay.Events),
      checker_(replay),
      controls_(std::move(controls)) {}

// The loop's passes count the run's passes; a seek moves the run's count.
void ReplayViewer::BeforePass(Program& p, int64_t) {
  if (!started_) {
    started_ = true;
    // A replay plays at its own speed (version 1: full speed), whatever the
    // player's; the comfort file keeps the player's own.
    UseGameSpeed(p, speed_);
    p.Comfort.Saved.SpeedPercent = speed_;
    if (replay_.Version == 2) BeginReplayRound(p, replay_, roundError_);
    if (controls_.On()) kept_.Keep(0, p, keys_, SaveFile(p));
  }
  pass_++;
  played_++;
  frameSeen_ = p.Shell.FrameCount;
  keys_.Apply(pass_);
  // The input display shows the run's keys, not the person's.
  heldShown_ = 0;
  for (size_t i = 0; i < gameKeys_.size(); ++i) {
    if (keys_.Held(gameKeys_[i])) heldShown_ = static_cast<uint8_t>(heldShown_ | (1u << i));
  }
  Inner().ShowKeysHeld(heldShown_);
  if (next_) next_->BeforePass(p, pass_);
}

void ReplayViewer::AfterPass(Program& p, int64_t) {
  Played(p);
  // Only the viewer's keys of the real ones count (without controls,
  // Escape); the others are read and dropped.
  if (!controls_.Keys && Inner().QueryKey(vk::Escape)) stopped_ = true;
  if (next_) next_->AfterPass(p, pass_);
  if (controls_.On()) Control(p);
}

bool ReplayViewer::StopRequested() {
  if ((next_ && next_->StopRequested()) || controls_.Interrupted()) stopped_ = true;
  return stopped_ || !roundError_.empty() || checker_.Finished(pass_);
}

void ReplayViewer::SetGameKeys(const std::array<int16_t, 8>& keys) {
  keys_.SetGameKeys(keys);
  gameKeys_ = keys;
  Inner().SetGameKeys(keys);
}

int ReplayViewer::PumpEvents() {
  if (Inner().PumpEvents() > 0) stopped_ = true;
  return keys_.TakeCloses();
}

std::string ReplayViewer::AskOpenFile(const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&) {
  if (dialogs_ >= replay_.DialogAnswers.size()) return {};
  const std::string& answer = replay_.DialogAnswers[dialogs_++];
  return answer == "cancel" ? std::string() : answer;
}

}  // namespace hop
