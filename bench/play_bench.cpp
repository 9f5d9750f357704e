// The Playing frame step at full enemy tables: 50 bouncers and 100 walkers,
// drawing included. Target: well under 250 microseconds per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "play/player.h"
#include "play/round.h"
#include "text_map.h"

namespace hop {
namespace {

// 40 x 30 cells: a walled level of four floors, each carrying 25 walkers,
// with 50 bouncers in the open rows and the player beyond a wall the
// walkers turn at.
std::vector<std::string> CrowdedLevel() {
  std::vector<std::string> rows(30, std::string(40, '.'));
  for (auto& row : rows) row.front() = row.back() = '#';
  rows[0] = rows[29] = std::string(40, '#');
  int bouncers = 0;
  for (int floor : {8, 14, 20, 26}) {
    rows[static_cast<size_t>(floor + 1)] = std::string(40, '#');
    for (int c = 2; c < 27; ++c) rows[static_cast<size_t>(floor)][static_cast<size_t>(c)] = 'W';
    rows[static_cast<size_t>(floor)][30] = '#';  // the walkers turn here, short of the player
    for (int r = floor - 4; r < floor - 1 && bouncers < 50; ++r) {
      for (int c = 4; c < 36 && bouncers < 50; c += 6, ++bouncers) {
        rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = 'B';
      }
    }
  }
  rows[26][33] = 'P';
  return rows;
}

void BuildLevel(Program& p) {
  const std::vector<std::string> rows = CrowdedLevel();
  GameDef& g = p.Game;
  g.TimeLimit = 30000;
  g.WalkAnimPeriod = 6;
  g.MaxRunSpeed = 4;
  g.MaxFallSpeed = 10;
  g.JumpSpeed = 15;
  g.BounceSpeed = 10;
  test::PlaceTextMap(p, rows);
  Surface& sheet = p.Gfx.TileSheet.Edit();
  sheet.Resize(32 * 15, 64);
  for (int x = 0; x < 32 * 15; ++x) {
    for (int y = 0; y < 32; ++y) sheet.At(x, y) = Rgb(x % 256, y * 8, 90);
  }
}

void BM_PlayStepCrowded(benchmark::State& state) {
  HeadlessPlatform sys;
  Program p(sys);
  p.Shell.Random.Seed(5);
  p.Shell.FrameCount = 100;
  p.Shell.GameLoaded = 1;
  p.KeyGate.fill(10);
  BuildLevel(p);
  StartRound(p, false);
  sys.PressKey(p.Config.KeyRight);  // running against the wall: the full motion path
  for (auto _ : state) {
    p.Shell.Mode = GameMode::Playing;
    p.Hero.TimeLeft = 30000;  // keep the count in range over any number of frames
    PlayStep(p);
    p.Shell.FrameCount++;
    sys.MediaLog.clear();
  }
  int active = 0;
  for (int i = 0; i <= p.Foes.WalkerLast; ++i) active += p.Foes.WalkerState[i] == 1;
  state.counters["bouncers"] = p.Foes.BouncerLast + 1;
  state.counters["walkers_active_at_end"] = active;
}
BENCHMARK(BM_PlayStepCrowded)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hop
