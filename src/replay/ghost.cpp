#include "replay/ghost.h"

#include <unordered_map>
#include <utility>

#include "core/seconds.h"
#include "replay/best_run.h"
#include "replay/playback_folder.h"
#include "replay/viewer.h"
#include "services/layout.h"
#include "services/messages.h"
#include "shell/program_setup.h"

namespace hop {

namespace {

// The window as the ghost's program meets it: nothing shown, heard, claimed
// or taken from the player's window (its events, keys and comfort keys are
// the player's); pictures and text are drawn as for any program.
class Unseen : public PlatformRelay {
 public:
  explicit Unseen(Platform& inner) : PlatformRelay(inner) {}
  bool ClaimSingleInstance(const std::string&) override { return true; }
  int PumpEvents() override { return 0; }
  void Idle(uint32_t) override {}
  void ShowWindow() override {}
  void CloseWindow() override {}
  void SetCaption(const std::string&) override {}
  void Present(const Surface&) override {}
  bool IsActiveWindow() override { return true; }
  bool QueryKey(int) override { return false; }
  void MessageBox(MessageIcon, const std::string&, const std::string&) override {}
  std::string AskOpenFile(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) override {
    return {};
  }
  bool Media(const MediaRequest&, ChannelMode&) override { return false; }
  void SetGameKeys(const std::array<int16_t, 8>&) override {}
  ComfortRequests TakeComfortRequests() override { return {}; }
  WindowComforts Comforts() override { return comforts_; }
  void SetComforts(const WindowComforts& c) override { comforts_ = c; }
  bool SaveScreenshot(const Surface&, const std::string&, MessageText&) override { return false; }
  bool SavePicture(const std::string&, const Surface&) override { return false; }
  void ShowNotice(const std::string&) override {}
  void ShowKeysHeld(uint8_t) override {}

 private:
  WindowComforts comforts_;
};

const LibraryEntry* CurrentEntry(const Program& p) {
  for (const LibraryEntry& e : p.Library.Games) {
    if (e.Path == p.Library.Current) return &e;
  }
  return nullptr;
}

}  // namespace

// The best run played as PlayRun plays it, one pass at a time.
struct GhostLayer::Run {
  explicit Run(Platform& inner) : Quiet(inner) {}
  ReplayData Replay;
  ReplayFolder Folder;
  Unseen Quiet;
  std::unique_ptr<ReplayViewer> Viewer;
  std::unique_ptr<Program> Game;
  int64_t Pass = 0;
  bool Over = false;
  int32_t BestTimeLeft = -1;
};

GhostLayer::GhostLayer(Platform& inner, bool always, FrameObserver* next)
    : PlatformRelay(inner), always_(always), next_(next) {}

GhostLayer::~GhostLayer() = default;

const ProgramState* GhostLayer::Ghost() const { return run_ ? run_->Game.get() : nullptr; }

int64_t GhostLayer::GhostPasses() const { return run_ ? run_->Pass : 0; }

void GhostLayer::Begin(Program& p) {
  run_.reset();
  const LibraryEntry* game = CurrentEntry(p);
  if (!game || game->Records.BestTimeLeft < 0 || game->Records.BestAssisted) return;
  auto run = std::make_unique<Run>(Inner());
  std::string error;
  if (!ReadReplayFile(BestRunPath(p, game->Sha256), run->Replay, error) ||
      run->Replay.Version != 2 || run->Replay.DigestVersion != StateDigestVersion ||
      run->Replay.SpeedPercent != 100 || !GameMatches(run->Replay, error) ||
      !run->Folder.Prepare(PlaybackSources(p.Shell.ProgramDir, p.Shell.Places), run->Replay,
                           error)) {
    return;  // no ghost: the round is played as without one
  }
  run->BestTimeLeft = game->Records.BestTimeLeft;
  run->Viewer = std::make_unique<ReplayViewer>(run->Quiet, run->Replay);
  run->Game = std::make_unique<Program>(*run->Viewer);
  ProgramSetup place;  // the playback folder, portable, keeping nothing
  place.ProgramDir = run->Folder.Path();
  place.Texts = &*p.Translations;
  SetUpProgram(*run->Game, place);
  RunOptions options;
  options.CommandLine = run->Replay.GamePath;
  options.SeedGiven = true;
  options.Seed = run->Replay.Seed;
  if (!StartUp(*run->Game, options)) return;
  run_ = std::move(run);
  StepGhost();  // the menu's pass, as the player's round began in this one
}

void GhostLayer::StepGhost() {
  if (!run_ || run_->Over) return;
  Program& g = *run_->Game;
  const int64_t pass = ++run_->Pass;
  run_->Viewer->BeforePass(g, pass);
  if (!StepPass(g)) {
    run_->Over = true;
    return;
  }
  run_->Viewer->AfterPass(g, pass);
  if (run_->Viewer->StopRequested()) run_->Over = true;
}

void GhostLayer::BeforePass(Program& p, int64_t pass) {
  player_ = &p;
  // The ghost moves as the round's clock does: in the player's playing
  // passes; a pause of the best run is passed over in one go.
  if (run_ && p.Shell.Mode == GameMode::Playing && !AnyOverlayOpen(p)) {
    StepGhost();
    for (int i = 0; run_ && !run_->Over && i < 100000 && run_->Game->Shell.Mode == GameMode::Paused;
         ++i) {
      StepGhost();
    }
  }
  if (next_) next_->BeforePass(p, pass);
}

void GhostLayer::Finish(Program& p) {
  if (p.Shell.Mode == GameMode::ClearTriggered && run_->BestTimeLeft >= 0) {
    // Time left counts down once a playing pass: more left is faster.
    const int64_t passes = int64_t{run_->BestTimeLeft} - p.Hero.TimeLeft;
    hop::ShowNotice(p, Say("ゴーストとの差: {0}", {Value(GhostDifference(passes))}));
  }
  run_.reset();
}

void GhostLayer::AfterPass(Program& p, int64_t pass) {
  player_ = &p;
  const bool began = roundsKnown_ && p.Shell.RoundsBegun != roundsSeen_;
  roundsSeen_ = p.Shell.RoundsBegun;
  roundsKnown_ = true;
  if (run_ && (began || (p.Shell.Mode != GameMode::Playing && p.Shell.Mode != GameMode::Paused))) {
    Finish(p);
  }
  if (began && !p.Shell.RoundResumed && p.Shell.Mode == GameMode::Playing &&
      (always_ || p.Comfort.Choices.Ghost)) {
    Begin(p);
  }
  if (next_) next_->AfterPass(p, pass);
}

void GhostLayer::Present(const Surface& screen) {
  if (!run_ || !player_ || player_->Shell.Mode != GameMode::Playing) {
    Inner().Present(screen);
    return;
  }
  shown_ = screen;
  DrawGhost(shown_, player_->Gfx.TileSheet, player_->Hero, run_->Game->Hero);
  Inner().Present(shown_);
}

namespace {

// A sprite's cell: its colours in the sheet's first row, its mask (black
// where the figure is) in the second, as the game draws it.
bool Opaque(const Surface& sheet, int frame, int x, int y) {
  const int mx = frame * 32 + x, my = 32 + y;
  return sheet.Inside(mx, my) && (sheet.At(mx, my) & 0xFFFFFFu) == 0;
}

}  // namespace

void DrawGhost(Surface& screen, const Surface& tileSheet, const Player& player,
               const Player& ghost) {
  const int left = 96 + ghost.PlayerX - player.PlayerX;
  const int top = 96 + ghost.PlayerY - player.PlayerY;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int sx = left + x, sy = top + y;
      if (!screen.Inside(sx, sy) || !Opaque(tileSheet, ghost.PlayerFrame, x, y)) continue;
      // Behind the player: the player's own figure stays whole.
      const int px = sx - 96, py = sy - 96;
      if (px >= 0 && px < 32 && py >= 0 && py < 32 &&
          Opaque(tileSheet, player.PlayerFrame, px, py)) {
        continue;
      }
      const Colour c = tileSheet.At(ghost.PlayerFrame * 32 + x, y);
      Colour& s = screen.At(sx, sy);
      s = ((s >> 1) & 0x7F7F7Fu) + ((c >> 1) & 0x7F7F7Fu);
    }
  }
}

std::string GhostDifference(int64_t passes) {
  const std::string digits = PassesAsSeconds(passes < 0 ? -passes : passes);
  if (passes < 0) return "\xE2\x88\x92" + digits + " s";  // the minus sign
  if (passes > 0) return "+" + digits + " s";
  return digits + " s";
}

}  // namespace hop
