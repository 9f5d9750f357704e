/*
 * Follows each pass of the running program to keep the input of the current round. Before a pass
 * it resets a candidate: the round start taken from a menu, and the keys and focus as a round
 * beginning in that pass would need them. After the pass, a change in the shell's count of begun
 * rounds turns the candidate into the kept round; later passes in which the frame advanced add to
 * it, with state checks, until the mode leaves play. Queries made while a comfort screen is open
 * pass through unrecorded.
 */
#include "replay/round_keeper.h"

#include "platform/files.h"
#include "play/save_file.h"
#include "services/replay_file.h"
#include "services/script.h"
#include "services/state_fields.h"
#include "shell/comfort.h"
#include "shell/library.h"

namespace hop {

namespace {

bool MenuMode(GameMode m) {
  return m == GameMode::Title || m == GameMode::ClearShown || m == GameMode::TimeUpShown ||
         m == GameMode::MissShown;
}

}  // namespace

RoundKeeper::RoundKeeper(Platform& inner, BestRunWriter writer, FrameObserver* next)
    : PlatformRelay(inner), writer_(std::move(writer)), next_(next) {}

bool RoundKeeper::Held() const { return heldAtStart_ || (program_ && AnyOverlayOpen(*program_)); }

// Round events are stamped with the pass under way, one past those counted, and dropped when no
// round is active; candidate events always get pass 1, where a round would begin.
void RoundKeeper::Note(Model& m, const std::string& what) {
  if (&m == &roundKeys_) {
    if (round_.Active) round_.EventLines.push_back(std::to_string(round_.Passes + 1) + " " + what);
  } else {
    candidateEvents_.push_back("1 " + what);
  }
}

void RoundKeeper::BeforePass(Program& p, int64_t pass) {
  program_ = &p;
  heldAtStart_ = AnyOverlayOpen(p);
  frameSeen_ = p.Shell.FrameCount;
  // A round begins only from a menu; each pass there may be its first.
  candidateEvents_.clear();
  candidateKeys_ = Model{};
  if (MenuMode(p.Shell.Mode)) {
    candidateStart_ = RoundStartOf(p);
  }
  if (next_) next_->BeforePass(p, pass);
}

void RoundKeeper::AfterPass(Program& p, int64_t pass) {
  // A pass whose frame count did not move was held still: it adds no round pass and no check.
  const bool stepRan = p.Shell.FrameCount != frameSeen_;
  if (p.Shell.RoundsBegun != roundsSeen_) {
    roundsSeen_ = p.Shell.RoundsBegun;
    round_ = KeptRound{};
    round_.Active = true;
    round_.Start = candidateStart_;
    round_.Resumed = p.Shell.RoundResumed;
    if (round_.Resumed) {
      // The save as the round read it: a resumed round starts from it.
      round_.Start.HasSave = ReadFileUpTo(SaveFilePath(p), MaxSaveFileBytes, round_.Start.Save);
      round_.Spoilt = !round_.Start.HasSave;
    }
    round_.Keys = BoundKeyCodes(p.Config);
    round_.SpeedPercent = p.Comfort.Choices.SpeedPercent;
    round_.EventLines = candidateEvents_;
    roundKeys_ = candidateKeys_;
    round_.Passes = 1;
  } else if (round_.Active && stepRan) {
    round_.Passes++;
  }
  if (round_.Active && stepRan) {
    // A replay holds one set of bindings and one speed for the whole round.
    if (BoundKeyCodes(p.Config) != round_.Keys ||
        p.Comfort.Choices.SpeedPercent != round_.SpeedPercent) {
      round_.Spoilt = true;
    }
    const bool ended = !(p.Shell.Mode == GameMode::Playing || p.Shell.Mode == GameMode::Paused);
    // A check every ReplayCheckPeriod round passes, and always at the pass in which play ended.
    if (round_.Passes % ReplayCheckPeriod == 0 || ended) {
      round_.Checks.emplace_back(round_.Passes, StateDigest(p, frameSeen_));
    }
    if (p.Library.BestRunDue && !round_.Spoilt && writer_ && writer_(p, round_)) KeepBestRecord(p);
    if (ended) round_.Active = false;
  }
  if (next_) next_->AfterPass(p, pass);
}

bool RoundKeeper::IsActiveWindow() {
  const bool active = Inner().IsActiveWindow();
  if (Held()) return active;
  for (Model* m : {&roundKeys_, &candidateKeys_}) {
    if (active == m->Active) continue;
    m->Active = active;
    Note(*m, active ? "focus on" : "focus off");
  }
  return active;
}

bool RoundKeeper::QueryKey(int vk) {
  const bool pressed = Inner().QueryKey(vk);
  // A comfort screen's queries are no part of the round: a playback has
  // no such screen, and its keys answer the game's queries alone.
  if (vk < 0 || vk > 255 || Held()) return pressed;
  const auto k = static_cast<size_t>(vk);
  // Each model gets an event only when the real key disagrees with what it would answer: a press
  // it would not report becomes 'down', a release it still reports becomes 'up'.
  for (Model* m : {&roundKeys_, &candidateKeys_}) {
    const bool modelled = m->Down[k] || m->Latched[k];
    std::string what;
    if (pressed && !modelled) {
      what = "down " + ScriptKeyName(vk);
      m->Down[k] = m->Latched[k] = true;
    } else if (!pressed && modelled) {
      what = "up " + ScriptKeyName(vk);
      m->Down[k] = false;
    }
    m->Latched[k] = false;
    if (!what.empty()) Note(*m, what);
  }
  return pressed;
}

}  // namespace hop
