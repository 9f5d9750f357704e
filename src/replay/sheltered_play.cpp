#include "replay/sheltered_play.h"

#include <set>

#include "platform/relay.h"
#include "services/messages.h"
#include "shell/overlay_screen.h"

namespace hop {

namespace {

// The player's platform as a watched run may use it: no lock is claimed,
// the window is neither closed nor renamed, comforts set stay with the run,
// and its sounds play under names of their own, closed when it ends.
class Shelter : public PlatformRelay {
 public:
  explicit Shelter(Platform& inner) : PlatformRelay(inner), comforts_(inner.Comforts()) {}
  Shelter(const Shelter&) = delete;
  Shelter& operator=(const Shelter&) = delete;
  ~Shelter() override {
    ChannelMode ignored;
    for (const std::string& alias : aliases_) {
      Inner().Media(MediaRequest{MediaVerb::Close, alias, {}}, ignored);
    }
  }

  bool ClaimSingleInstance(const std::string&) override { return true; }
  void CloseWindow() override {}
  void SetCaption(const std::string&) override {}
  WindowComforts Comforts() override { return comforts_; }
  void SetComforts(const WindowComforts& choices) override { comforts_ = choices; }
  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    MediaRequest own = request;
    if (!own.Alias.empty()) {
      own.Alias += "_watch";
      aliases_.insert(own.Alias);
    }
    return Inner().Media(own, mode);
  }

 private:
  WindowComforts comforts_;
  std::set<std::string> aliases_;
};

}  // namespace

RunVerdict PlaySheltered(PlayRun& run, Platform& window) {
  {
    Shelter shelter(window);
    run.Play(shelter);
  }
  window.ShowViewer({});
  return run.Verdict();
}

RunVerdict WatchReplayIn(Platform& platform, const Program& player, const std::string& file,
                         std::string& detail, const std::atomic<bool>* interrupt) {
  PlayRunSetup setup;
  setup.ProgramDir = player.Shell.ProgramDir;
  setup.Places = player.Shell.Places;
  setup.Texts = &*player.Translations;
  // The viewer's pass and speed go to the window's caption beneath the
  // shelter, which keeps the played program's own from it.
  setup.Controls.Keys = true;
  setup.Controls.Caption = &platform;
  setup.Controls.Interrupt = interrupt;
  PlayRun run(setup);
  if (run.Open(file)) {
    PlaySheltered(run, platform);
    platform.SetCaption(player.Shell.GameLoaded ? player.Game.GameTitle : "Hopscape");
  }
  detail = run.Detail();
  return run.Verdict();
}

// The notice of how a watched run went; none when the player stopped it.
const char* WatchNotice(RunVerdict verdict) {
  switch (verdict) {
    case RunVerdict::InSync:
      return "最高記録の再生: 一致しました";
    case RunVerdict::Stopped:
      return nullptr;
    case RunVerdict::Diverged:
    case RunVerdict::Unfinished:
      return "最高記録の再生: ずれました";
    case RunVerdict::OtherVersion:
      return "最高記録の再生: 別のバージョンで作られました";
    default:
      return "最高記録を再生できません";
  }
}

void WatchingObserver::AfterPass(Program& p, int64_t pass) {
  if (inner_) inner_->AfterPass(p, pass);
  if (p.LibraryView.WatchRequest.empty()) return;
  const std::string file = std::move(p.LibraryView.WatchRequest);
  p.LibraryView.WatchRequest.clear();
  std::string detail;
  const RunVerdict verdict = WatchReplayIn(platform_, p, file, detail, Interrupt);
  if (Report) Report(verdict, file, detail);
  if (const char* text = WatchNotice(verdict)) p.Sys.ShowNotice(Translate(p, text));
  // Keys pressed while watching are not presses on the library screen.
  ForgetKeysDown(p, p.LibraryView.Screen);
}

}  // namespace hop
