// Replays that start at a round: a round started again or resumed from the
// round-end menu, written as a version-2 replay from what the program held
// at the round's start, plays in sync from a fresh program folder; and the
// files that must be refused are refused whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/replay_file.h"
#include "services/script.h"
#include "services/state_fields.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

std::string SampleGame() { return SourcePath("games/sample/sample.agm"); }

// The sample's first round ends in a miss at pass 125 (RIGHT held from pass
// 10, a save taken at 60); the round-end menu takes keys from about pass 200.
const std::string FirstRound =
    "5 down SPACE\n8 up SPACE\n10 down RIGHT\n60 tap R\n94 down SPACE\n96 up SPACE\n";

struct Original {
  std::map<int64_t, ReplayRoundStart> Starts;  // at the start of each pass
  std::map<int64_t, std::string> Digests;      // after each pass
  std::map<int64_t, int> Modes;
  std::map<int64_t, std::string> Saves;  // the save file's bytes at the start of each pass
};

// Runs the script from program start and keeps what each pass began and ended with.
Original RunOriginal(const std::string& programDir, const std::string& script, int64_t passes) {
  const std::string input = programDir + "/input.txt";
  WriteFile(input, script);
  Original o;
  SimOptions options;
  options.ProgramDir = programDir;
  options.CommandLine = SampleGame();
  options.Seed = 7;
  options.Frames = passes;
  options.InputFile = input;
  int32_t frameSeen = 0;
  const std::string save = programDir + "/system/Hopscape Sample.sav";
  options.AfterEachPass = [&](const Program& p, int64_t pass) {
    if (pass > 1) o.Digests[pass] = StateDigest(p, frameSeen);
    o.Modes[pass] = static_cast<int>(p.Shell.Mode);
    o.Starts[pass + 1] = RoundStartOf(p);
    if (std::filesystem::exists(save)) o.Saves[pass + 1] = ReadFile(save);
    frameSeen = p.Shell.FrameCount;
  };
  std::string error;
  EXPECT_EQ(RunSim(options, error), 0) << error;
  return o;
}

// The replay of the last round the original started: its start (with the
// save file as it was then, for a resumed round), its input
// from that pass on (keys held then pressed again in its first pass), and
// the original's digests as its checks.
ReplayData RoundReplay(const Original& o, const std::string& script, int64_t passes, bool resumed) {
  int64_t start = 0;
  for (const auto& [pass, mode] : o.Modes) {
    auto before = o.Modes.find(pass - 1);
    if (mode == static_cast<int>(GameMode::Playing) && before != o.Modes.end() &&
        before->second != mode) {
      start = pass;
    }
  }
  EXPECT_GT(start, 100);
  ReplayData r;
  r.Version = 2;
  r.GamePath = SampleGame();
  std::string error;
  EXPECT_TRUE(FileSha256(r.GamePath, r.GameSha256, error)) << error;
  r.Round = o.Starts.at(start);
  auto save = o.Saves.find(start);
  if (resumed && save != o.Saves.end()) {
    r.Round.HasSave = true;
    r.Round.Save = save->second;
  }
  std::vector<ScriptEvent> events;
  EXPECT_TRUE(ParseScript(script, events, error)) << error;
  std::set<int> held;
  for (const ScriptEvent& e : events) {
    if (e.Pass >= start) break;
    for (int k : e.Keys) {
      if (e.What == ScriptEvent::Kind::Down) held.insert(k);
      if (e.What == ScriptEvent::Kind::Up) held.erase(k);
    }
  }
  for (int k : held) r.EventLines.push_back("1 down " + ScriptKeyName(k));
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    const int64_t pass = std::stoll(line);
    if (pass >= start)
      r.EventLines.push_back(std::to_string(pass - start + 1) + line.substr(line.find(' ')));
  }
  for (int64_t pass = start + ReplayCheckPeriod - 1; pass <= passes; pass += ReplayCheckPeriod) {
    r.Checks.push_back({pass - start + 1, o.Digests.at(pass)});
  }
  r.Checks.push_back({passes - start + 1, o.Digests.at(passes)});
  r.End = passes - start + 1;
  return r;
}

// Plays a replay back; `speed`, when given, is the game speed of its last pass.
int PlayBack(const std::string& programDir, const std::string& file, std::string& error,
             int* speed = nullptr) {
  SimOptions o;
  o.ProgramDir = programDir;
  o.ReplayFile = file;
  if (speed)
    o.AfterEachPass = [&](const Program& p, int64_t) { *speed = p.Comfort.Choices.SpeedPercent; };
  SimResult result;
  return RunSim(o, error, &result);
}

TEST(ReplayRound, ARoundStartedAgainOrResumedFromTheMenuPlaysInSyncFromItsStart) {
  struct Case {
    const char* Name;
    std::string Menu;  // the round-end menu's keys and the second round's input
    bool Resumed;
    int Speed;  // the speed the round was played at, which the playback takes
  } cases[] = {
      {"started again", "240 down SPACE\n243 up SPACE\n250 down SPACE\n252 up SPACE\n", false, 100},
      {"resumed", "240 down DOWN\n242 up DOWN\n250 down SPACE\n253 up SPACE\n330 tap SPACE\n", true,
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string script = FirstRound + c.Menu;
    const int64_t passes = 620;
    const Original original = RunOriginal(ProgramDir(dir.Path() / "original"), script, passes);
    ReplayData replay = RoundReplay(original, script, passes, c.Resumed);
    replay.SpeedPercent = c.Speed;
    EXPECT_EQ(replay.Round.Mode, GameMode::MissShown);
    EXPECT_GT(replay.Round.Draws, 0u) << "the first round drew its enemies' speeds";
    EXPECT_EQ(replay.Round.HasSave, c.Resumed);

    // The player's own save of the game, which the playback neither reads nor writes.
    const std::string mine = ProgramDir(dir.Path() / "player");
    const std::string ownSave = mine + "/system/Hopscape Sample.sav";
    WriteFile(ownSave, "the player's own");
    // And the player's own speed, which neither the playback nor its folder takes.
    const std::string ownComfort = mine + "/system/comfort.ini";
    WriteFile(ownComfort, "speed=75\n");
    const std::string file = (dir.Path() / "round.replay").string();
    WriteFile(file, ReplayText(replay));
    std::string error;
    int speed = 0;
    EXPECT_EQ(PlayBack(mine, file, error, &speed), 0) << error;
    EXPECT_EQ(speed, c.Speed);
    EXPECT_EQ(ReadFile(ownSave), "the player's own");
    EXPECT_EQ(ReadFile(ownComfort), "speed=75\n");

    // The generator's state decides the enemies' speeds: one number more diverges.
    ReplayData shifted = replay;
    shifted.Round.Draws += 1;
    WriteFile(file, ReplayText(shifted));
    error.clear();
    EXPECT_EQ(PlayBack(mine, file, error), 3);
    EXPECT_NE(error.find("diverged"), std::string::npos) << error;

    if (c.Resumed) {
      // A save that fails the save file's own check is refused before it is used.
      ReplayData tampered = replay;
      tampered.Round.Save[tampered.Round.Save.size() / 2] ^= 1;
      WriteFile(file, ReplayText(tampered));
      error.clear();
      EXPECT_EQ(PlayBack(mine, file, error), 2);
      EXPECT_NE(error.find("does not pass the save file's check"), std::string::npos) << error;
      EXPECT_EQ(ReadFile(ownSave), "the player's own");
    }
  }
}

// A replay's input may press any key: the comfort keys among them write
// nothing outside the playback's own folder, whichever folders the player
// gave the runner.
TEST(ReplayRound, AReplayWritesNothingOutsideItsPlaybackFolder) {
  TempDir dir;
  const std::string mine = ProgramDir(dir.Path() / "player");
  const std::string pictures = (dir.Path() / "pictures").string();
  ReplayData r;
  r.GamePath = SampleGame();
  std::string error;
  ASSERT_TRUE(FileSha256(r.GamePath, r.GameSha256, error)) << error;
  r.EventLines = {"5 tap F12", "8 tap F1",  "10 tap DOWN", "12 tap ENTER",
                  "14 tap X",  "16 tap F1", "20 tap F12"};
  r.End = 30;
  const std::string file = (dir.Path() / "keys.replay").string();
  WriteFile(file, ReplayText(r));
  const auto before = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
      names.insert(e.path().string());
    }
    return names;
  };
  const std::set<std::string> files = before();
  SimOptions o;
  o.ProgramDir = mine;
  o.ReplayFile = file;
  o.PicturesDir = pictures;
  EXPECT_EQ(RunSim(o, error), 0) << error;
  EXPECT_EQ(before(), files);
  EXPECT_FALSE(std::filesystem::exists(pictures));
}

TEST(ReplayRound, MalformedFilesAreRefusedWithTheirLine) {
  const std::string v1 = "hopscape-replay 1\ngame g.agm\ngame-sha256 00\nseed 1\nsettings none\n";
  const std::string v2 =
      "hopscape-replay 2\ngame g.agm\ngame-sha256 00\nsettings none\nspeed 100\n"
      "random 7 12\nframe 300\nmenu miss 1\nround-end 290 0 4\n";
  struct Case {
    std::string Text;
    std::string Error;
  } cases[] = {
      {v1 + "end 99999999999\n", "line 6: the end beyond pass 4000000"},
      {v1 + "4000001 down SPACE\nend 4000001\n", "line 6: input beyond pass 4000000"},
      {v1 + "check 4000001 a\n", "line 6: a check beyond pass 4000000"},
      {v1 + "speed 50\nend 1\n", "line 6: unknown line 'speed'"},
      {v1 + "dialog x\r\r\n", "line 6: a carriage return inside the line"},
      {v2 + "seed 1\nend 1\n", "line 10: unknown line 'seed'"},
      {v2 + "speed 60\n", "line 10: a second 'speed' line"},
      {"hopscape-replay 2\ngame g\ngame-sha256 00\nsettings none\nspeed 60\n",
       "line 5: bad speed '60'"},
      {v2 + "end 4000001\n", "line 10: the end beyond pass 4000000"},
      {v2 + "random 7 100000001\n", "line 10: a second 'random' line"},
      {"hopscape-replay 2\nrandom 7 100000001\n", "line 2: more than 100000000 numbers drawn"},
      {"hopscape-replay 2\nrandom -7 1\n", "line 2: a random line is"},
      {"hopscape-replay 2\nmenu options 0\n", "line 2: a menu line is"},
      {"hopscape-replay 2\nmenu title 5\n", "line 2: a menu line is"},
      {"hopscape-replay 2\nframe 2147483648\n", "line 2: bad frame"},
      {"hopscape-replay 2\ngate 257 5\n", "line 2: a gate line is"},
      {"hopscape-replay 2\ngate 32 5\ngate 32 6\n", "line 3: gates out of order"},
      {"hopscape-replay 2\nround-end 1 40000 0\n", "line 2: a round-end line is"},
      {"hopscape-replay 2\nsave 0g\n", "line 2: a save line is"},
      {"hopscape-replay 2\nsave 001\n", "line 2: a save line is"},
      {"hopscape-replay 2\nsave " + std::string(2 * MaxReplaySaveBytes + 2, '0') + "\n",
       "line 2: a save line is"},
      {"hopscape-replay 2\nsave 00\nsave 00\n", "line 3: a second 'save' line"},
      {v2.substr(0, v2.find("frame")) + "end 1\n", "missing one of"},
      {"hopscape-replay 3\n", "line 1: a replay of a newer or unknown version"},
  };
  for (const Case& c : cases) {
    ReplayData r;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.Text, r, error)) << c.Text.substr(0, 200);
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
  }
  // The same start, well formed, reads back as written.
  ReplayData r;
  std::string error;
  const std::string good =
      v2 + "gate 32 1\ngate 40 310\nsave 0a0b\n1 down RIGHT\ncheck 100 x\nend 100\n";
  ASSERT_TRUE(ParseReplay(good, r, error)) << error;
  EXPECT_EQ(r.Version, 2);
  EXPECT_EQ(r.Round.Seed, 7u);
  EXPECT_EQ(r.Round.Draws, 12u);
  EXPECT_EQ(r.Round.Mode, GameMode::MissShown);
  EXPECT_EQ(r.Round.Save, std::string("\x0a\x0b"));
  EXPECT_EQ(ReplayText(r), good);
}

}  // namespace
}  // namespace hop::test
