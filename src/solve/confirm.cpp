#include "solve/confirm.h"

#include <array>
#include <fstream>
#include <utility>

#include "core/paths.h"
#include "replay/playback_folder.h"
#include "services/layout.h"
#include "services/script.h"
#include "sim/sim.h"
#include "solve/search.h"

namespace hop {

namespace {

// By its wide name on Windows: a temporary folder under an account named
// José or 山田 is not readable through the narrow one.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

void RouteEvents(const std::vector<uint8_t>& route, int64_t startPass, const Settings& keys,
                 std::vector<std::string>& lines) {
  const std::pair<uint8_t, int> held[] = {
      {HoldLeft, keys.KeyLeft}, {HoldRight, keys.KeyRight}, {HoldJump, keys.KeyJump}};
  uint8_t before = 0;
  for (size_t i = 0; i < route.size(); ++i) {
    const int64_t pass = startPass + 1 + static_cast<int64_t>(i);
    for (const auto& [bit, key] : held) {
      if ((route[i] & bit) && !(before & bit)) {
        lines.push_back(std::to_string(pass) + " down " + ScriptKeyName(key));
      }
      if (!(route[i] & bit) && (before & bit)) {
        lines.push_back(std::to_string(pass) + " up " + ScriptKeyName(key));
      }
    }
    before = route[i];
  }
}

// Follows the player through the playing passes of a run.
class RouteFollower {
 public:
  explicit RouteFollower(RouteTrack& track) : track_(track) {}
  void See(const Program& p) {
    const bool playing =
        p.Shell.Mode == GameMode::Playing || p.Shell.Mode == GameMode::ClearTriggered;
    if (playing && was_) {
      const Player& h = p.Hero;
      if (!airborne_ && h.Airborne && h.PlayerVY < 0) track_.Jumps.push_back(track_.Points.size());
      // Only walkers are stomped; a bouncer is taken out only as a round starts.
      const Enemies& e = p.Foes;
      for (int i = 0; i <= e.WalkerLast && i < WalkerCapacity; ++i) {
        if (walkers_[i] == 1 && e.WalkerState[i] == 2) {
          track_.Stomps.push_back({e.WalkerX[i], e.WalkerY[i]});
        }
      }
    }
    if (playing) track_.Points.push_back({p.Hero.PlayerX, p.Hero.PlayerY});
    was_ = playing;
    airborne_ = p.Hero.Airborne;
    walkers_ = p.Foes.WalkerState;
  }

 private:
  RouteTrack& track_;
  bool was_ = false, airborne_ = false;
  std::array<int16_t, WalkerCapacity> walkers_{};
};

bool ConfirmReplay(ReplayData& replay, const std::string& programDir, std::string& error,
                   RouteTrack* track) {
  std::string script;
  for (const std::string& line : replay.EventLines) script += line + "\n";
  replay.Events.clear();
  if (!ParseScript(script, replay.Events, error)) return false;
  ReplayFolder folder;
  if (!folder.Prepare(PlaybackSources(programDir, Folders{}), replay, error)) return false;
  std::string file = folder.Path() + "/route.hopscape-replay";
  // First run: the digests along the way.
  {
    ReplayData unchecked = replay;
    unchecked.Checks.clear();
    WriteText(file, ReplayText(unchecked));
    SimOptions o;
    o.ProgramDir = programDir;
    o.ReplayFile = file;
    SimResult result;
    if (RunSim(o, error, &result) != 0) return false;
    for (const auto& [pass, digest] : result.Digests) replay.Checks.push_back({pass, digest});
  }
  // Second run: the replay as written, checks and all, must end on the clear.
  WriteText(file, ReplayText(replay));
  SimOptions o;
  o.ProgramDir = programDir;
  o.ReplayFile = file;
  RouteTrack seen;
  RouteFollower follower(seen);
  o.AfterEachPass = [&](const Program& p, int64_t) { follower.See(p); };
  SimResult result;
  if (RunSim(o, error, &result) != 0) return false;
  if (result.Mode != static_cast<int>(GameMode::ClearTriggered)) {
    error = "the replay of the route does not end on the clear";
    return false;
  }
  if (track) *track = std::move(seen);
  return true;
}

}  // namespace hop
