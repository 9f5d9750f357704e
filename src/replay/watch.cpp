/*
 * Plays a replay file in a new Program whose platform is a ReplayViewer over a Shelter, so the
 * watched run cannot take the lock, close or rename the window, or change the player's comforts.
 * WatchingObserver wraps the loop's observer: after each pass it takes the library's watch
 * request, plays the run, reports it and shows a notice.
 */
#include "replay/watch.h"

#include <set>

#include "platform/relay.h"
#include "replay/playback_folder.h"
#include "replay/record.h"
#include "services/layout.h"
#include "services/messages.h"
#include "services/replay_file.h"

namespace hop {

namespace {

// The player's platform as a watched run may use it: no lock is claimed,
// the window is neither closed nor renamed, comforts set stay with the run,
// and its sounds play under names of their own, closed when it ends.
class Shelter : public PlatformRelay {
 public:
  // The comforts are copied once; SetComforts changes only that copy, so the run reads back what
  // it set and the player's stay as they were.
  explicit Shelter(Platform& inner) : PlatformRelay(inner), comforts_(inner.Comforts()) {}
  Shelter(const Shelter&) = delete;
  Shelter& operator=(const Shelter&) = delete;
  // The Shelter outlives the viewer and the inner Program, so every renamed sound the run opened
  // is closed after the run is over.
  ~Shelter() override {
    ChannelMode ignored;
    for (const std::string& alias : aliases_) {
      Inner().Media(MediaRequest{MediaVerb::Close, alias, {}}, ignored);
    }
  }

  bool ClaimSingleInstance(const std::string&) override { return true; }
  void CloseWindow() override {}
  void SetCaption(const std::string&) override {}
  ComfortChoices Comforts() override { return comforts_; }
  void SetComforts(const ComfortChoices& choices) override { comforts_ = choices; }
  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    MediaRequest own = request;
    if (!own.Alias.empty()) {
      // The suffix keeps the run's sounds apart from the player's sounds of the same name;
      // requests with an empty alias pass through unchanged.
      own.Alias += "_watch";
      aliases_.insert(own.Alias);
    }
    return Inner().Media(own, mode);
  }

 private:
  ComfortChoices comforts_;
  std::set<std::string> aliases_;
};

}  // namespace

WatchEnd WatchReplayIn(Platform& platform, const Program& player, const std::string& file,
                       std::string& detail) {
  ReplayData replay;
  if (!ReadReplayFile(file, replay, detail) || !GameMatches(replay, detail)) {
    return WatchEnd::Unplayable;
  }
  ReplayFolder folder;
  if (!folder.Prepare(PlaybackSources(player.Shell.ProgramDir, player.Shell.Places), replay,
                      detail)) {
    return WatchEnd::Unplayable;
  }
  Shelter shelter(platform);
  ReplayViewer viewer(shelter, replay);
  {
    // The run's queries go to the viewer, then the Shelter, then the player's platform.
    Program program(viewer);
    program.Shell.ProgramDir = folder.Path();
    program.Translations = player.Translations;
    RunOptions options;
    options.CommandLine = replay.GamePath;
    options.SeedGiven = true;
    options.Seed = replay.Seed;
    options.Observer = &viewer;
    Main(program, options);
  }
  // A round error is reported first, then a divergence, and only then a stop or a run in sync.
  if (!viewer.RoundError().empty()) {
    detail = viewer.RoundError();
    return WatchEnd::Unplayable;
  }
  if (viewer.Checker().Diverged()) {
    detail = viewer.Checker().Divergence();
    return WatchEnd::Diverged;
  }
  return viewer.StoppedByViewer() ? WatchEnd::Stopped : WatchEnd::InSync;
}

void WatchingObserver::AfterPass(Program& p, int64_t pass) {
  if (inner_) inner_->AfterPass(p, pass);
  if (p.Library.WatchRequest.empty()) return;
  // The string is cleared after the move so that the next pass does not watch the same run again.
  const std::string file = std::move(p.Library.WatchRequest);
  p.Library.WatchRequest.clear();
  std::string detail;
  const WatchEnd end = WatchReplayIn(platform_, p, file, detail);
  if (Report) Report(end, file, detail);
  // Indexed by the end's value; the null entry shows no notice for that end.
  static const char* const texts[] = {"最高記録の再生: 一致しました", nullptr,
                                      "最高記録の再生: ずれました", "最高記録を再生できません"};
  const char* text = texts[static_cast<int>(end)];
  if (text) p.Sys.ShowNotice(Translate(p, text));
  // Keys pressed while watching are not presses on the library screen.
  for (int vk = 1; vk < 256; ++vk) {
    p.Library.WasDown[static_cast<size_t>(vk)] = p.Sys.QueryKey(vk);
  }
}

}  // namespace hop
