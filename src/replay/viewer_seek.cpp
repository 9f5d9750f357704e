// The viewer's controls: pause, one pass, speed, seek. A seek goes back to
// the nearest kept state and plays forward, unshown and silent, to the pass
// before its target; the frame loop then plays the target as any pass, so
// whatever watches the run sees it as it sees every other.
#include <algorithm>

#include "core/virtual_keys.h"
#include "play/save_file.h"
#include "replay/viewer.h"
#include "services/messages.h"

namespace hop {

namespace {

// A long seek gives the window a turn at least this often: Escape is heard,
// the caption shows how far it got, and (by time) the page's browser runs.
constexpr int64_t SeekTurnPasses = 256;
constexpr uint32_t SeekTurnMillis = 50;

}  // namespace

std::string ReplayViewer::SaveFile(const Program& p) const { return SaveFilePath(p); }

// A pass was played: checked if it was played for the first time, kept
// when due.
void ReplayViewer::Played(Program& p) {
  if (pass_ > furthest_) {
    checker_.AfterPass(p, pass_, frameSeen_);
    furthest_ = pass_;
  }
  if (controls_.On()) kept_.Keep(pass_, p, keys_, SaveFile(p));
}

std::vector<ViewerStep> ReplayViewer::TakeCommands() {
  std::vector<ViewerStep> out;
  ++tick_;
  for (; scriptNext_ < controls_.Script.size() && controls_.Script[scriptNext_].Tick <= tick_;
       ++scriptNext_) {
    out.push_back(controls_.Script[scriptNext_]);
  }
  if (!controls_.Keys) return out;
  std::array<bool, 256> down{};
  for (const ViewerKey& k : ViewerKeys(gameKeys_)) {
    if (k.Key <= 0 || k.Key > 255) continue;
    const auto code = static_cast<size_t>(k.Key);
    if (!down[code]) down[code] = Inner().QueryKey(k.Key);
    // A key held down acts once; each key one command, the first it has.
    if (down[code] && !wasDown_[code]) {
      out.push_back({tick_, k.What, 0});
      wasDown_[code] = true;  // until the scan is over
    }
  }
  for (size_t code = 0; code < down.size(); ++code) wasDown_[code] = down[code];
  return out;
}

void ReplayViewer::Control(Program& p) {
  leave_ = false;
  const bool scriptLeft = scriptNext_ < controls_.Script.size();
  // After a control was used, the end is held (the verdict shown) until
  // the person seeks back or stops.
  if (used_ && checker_.Finished(pass_) && !checker_.Diverged() && (controls_.Keys || scriptLeft)) {
    paused_ = true;
  }
  for (;;) {
    for (const ViewerStep& step : TakeCommands()) Obey(p, step.What, step.Target);
    ShowCaption(p);
    if (stopped_ || leave_ || !paused_) return;
    if (!controls_.Keys && scriptNext_ >= controls_.Script.size()) {
      paused_ = false;  // a list that ends while paused plays on
      return;
    }
    Hold(p);
  }
}

// One frame of a pause: the window is kept alive and shows the pass.
void ReplayViewer::Hold(Program& p) {
  if (Inner().PumpEvents() > 0 || controls_.Interrupted()) stopped_ = true;
  Inner().ShowKeysHeld(heldShown_);  // the run's, not the keys pressed to pause
  Inner().Present(p.Gfx.ScreenBuffer);
  Inner().Idle(FrameMillis);
}

void ReplayViewer::Obey(Program& p, ViewerCommand what, int64_t target) {
  if (what == ViewerCommand::None) return;
  used_ = true;
  switch (what) {
    case ViewerCommand::PauseResume:
      paused_ = !paused_ || checker_.Finished(pass_);
      break;
    case ViewerCommand::Step:
      paused_ = true;
      leave_ = leave_ || !checker_.Finished(pass_);
      break;
    case ViewerCommand::Slower:
      SetSpeed(speedIndex_ - 1);
      break;
    case ViewerCommand::Faster:
      SetSpeed(speedIndex_ + 1);
      break;
    case ViewerCommand::Back:
      Seek(p, pass_ - ViewerJump);
      break;
    case ViewerCommand::Forward:
      Seek(p, pass_ + ViewerJump);
      break;
    case ViewerCommand::ToStart:
      Seek(p, 1);
      break;
    case ViewerCommand::SeekTo:
      Seek(p, target);
      break;
    case ViewerCommand::Stop:
      // At the held end the run is over: it ends with its verdict.
      if (checker_.Finished(pass_)) {
        paused_ = false;
      } else {
        stopped_ = true;
      }
      break;
    case ViewerCommand::None:
      break;
  }
}

void ReplayViewer::SetSpeed(int index) {
  index = std::clamp(index, 0, static_cast<int>(ViewerSpeeds.size()) - 1);
  clockBase_ = Ticks();
  realBase_ = Inner().Ticks();
  speedIndex_ = index;
}

// Lands so that the loop's next pass is `target` (1 to the run's end).
void ReplayViewer::Seek(Program& p, int64_t target) {
  const int64_t last = std::max<int64_t>(1, replay_.End);
  const int64_t before = std::clamp<int64_t>(target, 1, last) - 1;
  leave_ = true;
  if (before == pass_) return;
  const KeptState* kept = kept_.Nearest(before);
  seeking_ = true;
  for (SoundName name : kAllSounds) {
    ChannelMode ignored;
    Inner().Media(SoundRequest(MediaVerb::Stop, name), ignored);
  }
  if (kept && (before < pass_ || kept->Pass > pass_)) {
    KeptStates::Restore(*kept, p, keys_);
    // The restored round's save file (a run may have opened another game).
    KeptStates::RestoreSaveFile(*kept, SaveFile(p));
    pass_ = kept->Pass;
  }
  // Every pass pumps the window's events (StepPass): a close stops the
  // seek at once.
  int64_t turnPass = pass_;
  uint32_t turnTime = Inner().Ticks();
  while (pass_ < before && !stopped_ && StepUnshown(p)) {
    const uint32_t now = Inner().Ticks();
    if (pass_ - turnPass < SeekTurnPasses && now - turnTime < SeekTurnMillis) continue;
    SeekTurn(p, now - turnTime >= SeekTurnMillis);
    turnPass = pass_;
    turnTime = Inner().Ticks();
  }
  seeking_ = false;
}

// Escape stops the run in a seek as it does at any other time; the caption
// follows the seek. `yield`: a millisecond for the machine, which a page in
// the browser needs to take the person's clicks at all.
void ReplayViewer::SeekTurn(Program& p, bool yield) {
  if (Inner().QueryKey(vk::Escape)) stopped_ = true;
  ShowCaption(p);
  if (yield) Inner().Idle(1);
}

// A pass of a seek: as the loop plays it, without its picture and pacing.
bool ReplayViewer::StepUnshown(Program& p) {
  frameSeen_ = p.Shell.FrameCount;
  keys_.Apply(pass_ + 1);
  if (!StepPass(p)) return false;  // quitting: the loop's next pass ends the run
  pass_++;
  played_++;
  Played(p);
  return !checker_.Diverged();
}

uint32_t ReplayViewer::Ticks() {
  const uint64_t real = Inner().Ticks() - realBase_;  // modulo 2^32, as the loop counts
  const auto speed = static_cast<uint64_t>(ViewerSpeeds[static_cast<size_t>(speedIndex_)]);
  return clockBase_ + static_cast<uint32_t>(real * speed / 100);
}

void ReplayViewer::Idle(uint32_t ms) {
  const auto speed = static_cast<uint64_t>(ViewerSpeeds[static_cast<size_t>(speedIndex_)]);
  Inner().Idle(static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{ms} * 100 / speed)));
}

// Above the run's own speed only every second or fourth pass is shown, so
// that a window that waits for the screen's refresh keeps up.
void ReplayViewer::Present(const Surface& screen) {
  if (seeking_) return;
  const int64_t every = std::max(1, ViewerSpeeds[static_cast<size_t>(speedIndex_)] / 100);
  if (pass_ % every == 0) Inner().Present(screen);
}

bool ReplayViewer::Media(const MediaRequest& request, ChannelMode& mode) {
  if (seeking_ && (request.Verb == MediaVerb::Play || request.Verb == MediaVerb::Resume)) {
    return true;
  }
  return Inner().Media(request, mode);
}

void ReplayViewer::ShowCaption(const Program& p) {
  if (!controls_.Caption) return;
  std::string line = std::to_string(pass_) + " / " + std::to_string(replay_.End);
  const std::string mark = SpeedMark(ViewerSpeeds[static_cast<size_t>(speedIndex_)]);
  if (!mark.empty()) line += " " + mark;
  if (checker_.Finished(pass_) && !checker_.Diverged()) {
    const bool sync = checker_.ChecksPassed() >= static_cast<int>(replay_.Checks.size());
    line += " \xE2\x80\x94 " + Translate(p, sync ? "一致しました" : "ずれました");
  } else if (paused_) {
    line += " \xE2\x80\x94 " + Translate(p, "一時停止");
  }
  const std::string title = p.Game.GameTitle.empty() ? "Hopscape" : p.Game.GameTitle;
  const std::string text = title + " \xE2\x80\x94 " + line;
  if (text == caption_) return;
  caption_ = text;
  controls_.Caption->SetCaption(text);
  controls_.Caption->ShowViewer({true, pass_, replay_.End, paused_, line});
}

}  // namespace hop
