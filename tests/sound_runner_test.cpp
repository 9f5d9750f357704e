// Sound through the whole program: tiny games played by key scripts on the
// headless backend, with the media commands checked one by one, pass by pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "services/script.h"
#include "shell/main_loop.h"
#include "sim/sim.h"
#include "test_support.h"
#include "text_map.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// ---- Games -------------------------------------------------------------------------

// The player stands on the floor, nothing else happens.
const std::vector<std::string> StandMap = {"#########", "#.......#", "#.......#",
                                           "#.......#", "#.......#", "#...P...#",
                                           "#########", "#########", "#########"};
// The player falls onto two walkers that meet under it: both are stomped in
// the same frame (the right one turns at the block at once).
const std::vector<std::string> StompMap = {"#########", "#.......#", "#.......#",
                                           "#...P...#", "#.......#", "#..WW#..#",
                                           "#########", "#########", "#########"};
// The player falls into the cell below its start.
std::vector<std::string> FallInto(char cell) {
  return {"#########", "#.......#", "#.......#", "#...P...#", std::string("#...") + cell + "...#",
          "#.......#", "#########", "#########", "#########"};
}

struct GameText {
  std::vector<std::string> Map = StandMap;
  int TimeLimit = 3000;
  std::string Effects = "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"over.wav\"";
  std::string Music = "bgm.mid";
  bool Extended = true;  // with its own menu sounds
};

std::string GameFileText(const GameText& g) {
  std::string t = "\"Tiny\",\"\",\"tiles.png\"\r\n" + std::to_string(g.TimeLimit) + ",6," +
                  std::to_string(g.Map.size()) + "," + std::to_string(g.Map[0].size()) + "\r\n" +
                  g.Effects + ",\"" + g.Music + "\"\r\n";
  for (const std::string& row : g.Map) t += MapRowText(row) + "\r\n";
  if (g.Extended) {
    t += "16\r\n1,0\r\n";
    for (int role = 0; role < 7; ++role) t += "200,200,200\r\n";
    t += "4,10,15,10\r\n\"select.wav\",\"accept.wav\"\r\n";
  }
  return t;
}

// A folder holding the sample game's picture and sounds, for tiny games.
struct GameFolder {
  GameFolder() {
    for (const char* file : {"tiles.png", "jump.wav", "stomp.wav", "clear.wav", "over.wav",
                             "select.wav", "accept.wav", "bgm.mid"}) {
      fs::copy_file(SourcePath(std::string("games/sample/") + file), Dir.Path() / file);
    }
  }
  std::string Add(const std::string& name, const GameText& g) {
    std::string path = (Dir.Path() / name).string();
    WriteFile(path, GameFileText(g));
    return path;
  }
  std::string Path(const std::string& name) const { return (Dir.Path() / name).string(); }
  TempDir Dir;
};

// ---- Runs ---------------------------------------------------------------------------

// A program folder with the built-in sounds and, when asked, a settings file.
struct ProgramFolder {
  ProgramFolder(bool soundOn, bool bgmOn, bool writeSettings = true) {
    fs::create_directories(Dir.Path() / "system");
    for (const char* file : {"select.wav", "ok.wav"}) {
      fs::copy_file(fs::path(HOPSCAPE_BINARY_DIR) / "system" / file, Dir.Path() / "system" / file);
    }
    if (writeSettings) {
      auto b = [](bool on) { return on ? "#TRUE#" : "#FALSE#"; };
      WriteFile((Dir.Path() / "system" / "config.dat").string(),
                std::string(b(soundOn)) + "," + b(bgmOn) + ",32,88,37,39,40,38,81,82,\"\"\r\n");
    }
  }
  std::string System(const std::string& file) const {
    return (Dir.Path() / "system" / file).string();
  }
  TempDir Dir;
};

// Runs the headless runner and returns its media log, one "PASS<tab>COMMAND"
// line per command.
std::vector<std::string> RunnerMediaLog(const ProgramFolder& prog, const std::string& commandLine,
                                        const std::string& script, int64_t frames,
                                        const std::vector<std::string>& dialog = {}) {
  SimOptions o;
  o.ProgramDir = prog.Dir.Str();
  o.CommandLine = commandLine;
  o.Frames = frames;
  o.DialogAnswers = dialog;
  o.InputFile = (prog.Dir.Path() / "script.txt").string();
  o.MediaLogFile = (prog.Dir.Path() / "media.txt").string();
  WriteFile(o.InputFile, script);
  std::string error;
  EXPECT_EQ(RunSim(o, error), 0) << error;
  return Lines(ReadFile(o.MediaLogFile));
}

std::string Line(int64_t pass, const std::string& command) {
  return std::to_string(pass) + "\t" + command;
}

// The start-up's two opens and the opens of a game loaded from the command
// line, all before the first pass.
std::vector<std::string> StartUpLines(const ProgramFolder& prog, const std::string& gameDir,
                                      bool extended, bool music) {
  std::vector<std::string> out = {
      Line(0, "open \"" + prog.System("select.wav") + "\" alias SFX_SystemMenuSelect"),
      Line(0, "open \"" + prog.System("ok.wav") + "\" alias SFX_SystemMenuAccept")};
  if (gameDir.empty()) return out;
  out.push_back(Line(0, "open \"" + gameDir + "jump.wav\" alias SFX_Jump"));
  out.push_back(Line(0, "open \"" + gameDir + "stomp.wav\" alias SFX_Enemy"));
  out.push_back(Line(0, "open \"" + gameDir + "clear.wav\" alias SFX_Clear"));
  out.push_back(Line(0, "open \"" + gameDir + "over.wav\" alias SFX_GameOver"));
  if (extended) {
    out.push_back(Line(0, "open \"" + gameDir + "select.wav\" alias SFX_Select"));
    out.push_back(Line(0, "open \"" + gameDir + "accept.wav\" alias SFX_Accept"));
  }
  if (music) out.push_back(Line(0, "open \"" + gameDir + "bgm.mid\" alias BGM_Game"));
  return out;
}

// ---- Rounds under the two switches -------------------------------------------------

// A command expected `At` passes after the round was started, sent only when
// its switch is on: 'S' effects and menu sounds, 'B' music, '-' always.
struct Expect {
  int At;
  char Switch;
  std::string Command;
};

// The keep-alive query of every play frame from..to (relative passes).
std::vector<Expect> Queries(int from, int to) {
  std::vector<Expect> out;
  for (int at = from; at <= to; ++at) out.push_back({at, 'B', "status BGM_Game mode"});
  return out;
}

std::vector<Expect> Join(std::initializer_list<std::vector<Expect>> parts) {
  std::vector<Expect> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<std::string> Gated(const std::vector<Expect>& expects, int64_t roundPass, bool soundOn,
                               bool bgmOn) {
  std::vector<std::string> out;
  for (const Expect& e : expects) {
    bool on = e.Switch == 'S' ? soundOn : e.Switch == 'B' ? bgmOn : true;
    if (on) out.push_back(Line(roundPass + e.At, e.Command));
  }
  return out;
}

// Script lines given relative to the round's start pass.
std::string Shifted(const std::vector<std::pair<int, std::string>>& events, int64_t roundPass) {
  std::string out;
  for (const auto& [at, what] : events) out += std::to_string(roundPass + at) + " " + what + "\n";
  return out;
}

// The round started, then one thing happening. Every round begins with the
// music started and the game's accept sound; the keep-alive asks once per play
// frame, also in the frame that pauses or ends the round.
struct RoundScene {
  const char* Name;
  GameText Game;
  std::vector<std::pair<int, std::string>> Script;  // after the start
  int Last;                                         // the last pass run, relative
  std::vector<Expect> Sent;
};

const std::vector<Expect> RoundStart = {{0, 'B', "play BGM_Game from 0"},
                                        {0, 'S', "play SFX_Accept from 0"}};

std::vector<RoundScene> RoundScenes() {
  GameText stand;
  GameText stomp;
  stomp.Map = StompMap;
  GameText goal;
  goal.Map = FallInto('G');
  GameText hazard;
  hazard.Map = FallInto('H');
  GameText shortRound;
  shortRound.TimeLimit = 3;
  GameText silent;
  silent.Music = "";
  return {
      // The player lands in the second play frame, so the first play frame
      // after the pause can jump.
      {"jump, pause and resume",
       stand,
       {{2, "tap Q"}, {5, "tap Q"}, {6, "down SPACE"}, {7, "up SPACE"}},
       9,
       Join({RoundStart,
             Queries(1, 1),
             {{2, '-', "pause BGM_Game notify"}},
             Queries(2, 2),  // the step runs on; the music now reads paused
             {{5, 'B', "play BGM_Game notify"}, {5, 'S', "play SFX_Accept from 0"}},
             {{6, 'S', "play SFX_Jump from 0"}},
             Queries(6, 9)})},
      {"two walkers stomped in one frame",
       stomp,
       {},
       10,
       Join({RoundStart,
             Queries(1, 8),
             {{9, 'S', "play SFX_Enemy from 0"}, {9, 'S', "play SFX_Enemy from 0"}},
             Queries(9, 10)})},
      // The round-end menu's keys are live from 81 frames after a clear and
      // 51 after a miss; its cursor moves sound like choices.
      {"goal, then ReStart",
       goal,
       {{90, "tap DOWN"}, {92, "tap DOWN"}, {94, "tap SPACE"}},
       103,
       Join({RoundStart,
             Queries(1, 7),
             {{8, 'S', "play SFX_Clear from 0"}, {8, '-', "stop BGM_Game notify"}},
             {{90, 'S', "play SFX_Accept from 0"}, {92, 'S', "play SFX_Accept from 0"}},
             {{94, 'B', "play BGM_Game from 0"}, {94, 'S', "play SFX_Accept from 0"}},
             Queries(95, 101),
             {{102, 'S', "play SFX_Clear from 0"}, {102, '-', "stop BGM_Game notify"}}})},
      {"hazard, then Return Main",
       hazard,
       {{60, "tap UP"}, {62, "tap SPACE"}, {63, "tap DOWN"}},
       64,
       Join({RoundStart,
             Queries(1, 7),
             {{8, 'S', "play SFX_GameOver from 0"}, {8, '-', "stop BGM_Game notify"}},
             {{60, 'S', "play SFX_Accept from 0"}, {62, 'S', "play SFX_Accept from 0"}},
             {{63, 'S', "play SFX_Select from 0"}}})},  // the title's own cursor sound
      // Three frames of time: the fourth play frame finds none left.
      {"time up",
       shortRound,
       {},
       7,
       Join({RoundStart,
             Queries(1, 4),
             {{5, 'S', "play SFX_GameOver from 0"}, {5, '-', "stop BGM_Game notify"}}})},
      // Without music the round start and the queries fail: a failed query
      // is not taken for music that stopped.
      {"no music", silent, {}, 5, Join({RoundStart, Queries(1, 5)})},
      // The sample's music lasts 26667 ms: over during the 1067th frame after
      // its start, restarted by the query of the next.
      {"the music loops",
       stand,
       {},
       2140,
       Join({RoundStart,
             Queries(1, 1067),
             {{1067, 'B', "play BGM_Game from 0"}},
             Queries(1068, 2134),
             {{2134, 'B', "play BGM_Game from 0"}},
             Queries(2135, 2140)})},
  };
}

TEST(SoundRunner, RoundsSendWhatTheSwitchesAllow) {
  const struct {
    bool SoundOn, BgmOn;
  } switches[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  GameFolder games;
  std::string dir = games.Dir.Str() + "/";
  for (const RoundScene& scene : RoundScenes()) {
    std::string game = games.Add("round.agm", scene.Game);
    for (const auto& sw : switches) {
      ProgramFolder prog(sw.SoundOn, sw.BgmOn);
      // The game is loaded from the command line, so "Start" is under the
      // cursor at once: the round starts in pass 1.
      std::vector<std::string> log =
          RunnerMediaLog(prog, game, "1 tap SPACE\n" + Shifted(scene.Script, 1), 1 + scene.Last);
      std::vector<std::string> expected = StartUpLines(prog, dir, true, !scene.Game.Music.empty());
      for (const std::string& line : Gated(scene.Sent, 1, sw.SoundOn, sw.BgmOn)) {
        expected.push_back(line);
      }
      EXPECT_EQ(log, expected) << scene.Name << ", SoundOn " << sw.SoundOn << ", BgmOn "
                               << sw.BgmOn;
    }
  }
}

// The switches as the options screen leaves them: the same round as above,
// started after the screen's round trip, obeys them.
TEST(SoundRunner, SwitchesSetOnTheOptionsScreenAreObeyed) {
  GameFolder games;
  std::string game = games.Add("round.agm", GameText{});
  std::string dir = games.Dir.Str() + "/";
  const RoundScene scene = RoundScenes()[0];
  const struct {
    const char* Name;
    bool FlipSound, FlipBgm;
    std::vector<std::string> Menus;  // passes 1 to 11
  } cases[] = {
      {"effects off",
       true,
       false,
       {Line(1, "play SFX_Select from 0"), Line(2, "play SFX_Select from 0"),
        Line(3, "play SFX_Accept from 0")}},  // switching off is already silent
      {"music off",
       false,
       true,
       {Line(1, "play SFX_Select from 0"), Line(2, "play SFX_Select from 0"),
        Line(3, "play SFX_Accept from 0"), Line(5, "play SFX_Select from 0"),
        Line(6, "play SFX_Accept from 0"), Line(7, "play SFX_Select from 0"),
        Line(8, "play SFX_Accept from 0"), Line(9, "play SFX_Select from 0"),
        Line(10, "play SFX_Select from 0")}},
      {"both off",
       true,
       true,
       {Line(1, "play SFX_Select from 0"), Line(2, "play SFX_Select from 0"),
        Line(3, "play SFX_Accept from 0")}},
  };
  for (const auto& c : cases) {
    ProgramFolder prog(true, true);
    // Title: down to "Option" (row 1 has no save file), choose it; options:
    // flip what is asked, down to "OK", back; title: up to "Start", choose.
    std::string script =
        "1 tap DOWN\n2 tap DOWN\n3 tap SPACE\n"
        "5 tap DOWN\n7 tap DOWN\n8 tap SPACE\n"
        "9 tap UP\n10 tap UP\n11 tap SPACE\n";
    if (c.FlipSound) script += "4 tap SPACE\n";
    if (c.FlipBgm) script += "6 tap SPACE\n";
    const int64_t start = 11;
    std::vector<std::string> log =
        RunnerMediaLog(prog, game, script + Shifted(scene.Script, start), start + scene.Last);
    std::vector<std::string> expected = StartUpLines(prog, dir, true, true);
    expected.insert(expected.end(), c.Menus.begin(), c.Menus.end());
    for (const std::string& line : Gated(scene.Sent, start, !c.FlipSound, !c.FlipBgm)) {
      expected.push_back(line);
    }
    EXPECT_EQ(log, expected) << c.Name;
  }
}

// The sample game from start to exit: every command of the run, in order.
TEST(SoundRunner, TheSampleGameFromStartToExit) {
  ProgramFolder prog(true, true, false);
  std::string dir = SourcePath("games/sample/");
  // Start; hold the jump key over the first frame on the ground (pass 4);
  // pause; abandon the round; up to "Exit" and choose it.
  std::vector<std::string> log =
      RunnerMediaLog(prog, dir + "sample.agm",
                     "1 tap SPACE\n3 down SPACE\n5 up SPACE\n6 tap Q\n8 tap SPACE\n"
                     "9 tap UP\n10 tap SPACE\n",
                     40);
  std::vector<std::string> expected = StartUpLines(prog, dir, true, true);
  for (const std::string& line : std::vector<std::string>{
           Line(1, "play BGM_Game from 0"), Line(1, "play SFX_Accept from 0"),
           Line(2, "status BGM_Game mode"), Line(3, "status BGM_Game mode"),
           Line(4, "play SFX_Jump from 0"), Line(4, "status BGM_Game mode"),
           Line(5, "status BGM_Game mode"), Line(6, "pause BGM_Game notify"),
           Line(6, "status BGM_Game mode"),
           Line(8, "play SFX_Accept from 0"),   // leaving the pause; the music stays paused
           Line(9, "play SFX_Select from 0"),   // the title's cursor, wrapped to "Exit"
           Line(10, "play SFX_Accept from 0"),  // "Exit"
       }) {
    expected.push_back(line);
  }
  for (const char* alias :
       {"SFX_Jump", "SFX_Enemy", "SFX_Clear", "SFX_GameOver", "BGM_Game", "SFX_Select",
        "SFX_Accept", "SFX_SystemMenuSelect", "SFX_SystemMenuAccept"}) {
    expected.push_back(Line(11, std::string("close ") + alias));
  }
  EXPECT_EQ(log, expected);
}

// ---- Loads --------------------------------------------------------------------------

TEST(SoundRunner, LoadsOpenTheGamesSoundsInOrder) {
  GameFolder games;
  fs::create_directories(games.Dir.Path() / "sfx");
  fs::copy_file(games.Path("jump.wav"), games.Dir.Path() / "sfx" / "jump.wav");
  std::string dir = games.Dir.Str() + "/";
  GameText extended;
  GameText plain;
  plain.Extended = false;
  GameText otherCase = plain;
  otherCase.Music = "BGM.mid";
  GameText missing = plain;
  missing.Music = "song.mid";
  GameText noMusic = plain;
  noMusic.Music = "";
  GameText folders = extended;
  folders.Effects = "\"sfx\\jump.wav\",\"stomp.wav\",\"" + dir + "clear.wav\",\"over.wav\"";

  const struct {
    const char* Name;
    GameText Game;
    std::vector<std::string> Opens;  // after the two built-in ones
  } cases[] = {
      {"extended game with music",
       extended,
       {"open \"" + dir + "jump.wav\" alias SFX_Jump",
        "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
        "open \"" + dir + "clear.wav\" alias SFX_Clear",
        "open \"" + dir + "over.wav\" alias SFX_GameOver",
        "open \"" + dir + "select.wav\" alias SFX_Select",
        "open \"" + dir + "accept.wav\" alias SFX_Accept",
        "open \"" + dir + "bgm.mid\" alias BGM_Game"}},
      {"plain game: no menu sounds",
       plain,
       {"open \"" + dir + "jump.wav\" alias SFX_Jump",
        "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
        "open \"" + dir + "clear.wav\" alias SFX_Clear",
        "open \"" + dir + "over.wav\" alias SFX_GameOver",
        "open \"" + dir + "bgm.mid\" alias BGM_Game"}},
      {"music named in another letter case",
       otherCase,
       {"open \"" + dir + "jump.wav\" alias SFX_Jump",
        "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
        "open \"" + dir + "clear.wav\" alias SFX_Clear",
        "open \"" + dir + "over.wav\" alias SFX_GameOver"}},
      {"music file missing",
       missing,
       {"open \"" + dir + "jump.wav\" alias SFX_Jump",
        "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
        "open \"" + dir + "clear.wav\" alias SFX_Clear",
        "open \"" + dir + "over.wav\" alias SFX_GameOver"}},
      {"no music named",
       noMusic,
       {"open \"" + dir + "jump.wav\" alias SFX_Jump",
        "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
        "open \"" + dir + "clear.wav\" alias SFX_Clear",
        "open \"" + dir + "over.wav\" alias SFX_GameOver"}},
      {"effects in a subfolder and by full path",
       folders,
       {"open \"" + dir + "sfx/jump.wav\" alias SFX_Jump",
        "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
        "open \"" + dir + "clear.wav\" alias SFX_Clear",
        "open \"" + dir + "over.wav\" alias SFX_GameOver",
        "open \"" + dir + "select.wav\" alias SFX_Select",
        "open \"" + dir + "accept.wav\" alias SFX_Accept",
        "open \"" + dir + "bgm.mid\" alias BGM_Game"}},
  };
  for (const auto& c : cases) {
    std::string game = games.Add("load.agm", c.Game);
    // Loaded first from the command line, then again through "Open" (down
    // from "Start" skips "Load", which has no save file): the second load
    // closes all nine aliases first.
    ProgramFolder prog(true, true);
    std::vector<std::string> log =
        RunnerMediaLog(prog, game, "1 tap DOWN\n2 tap SPACE\n", 2, {game});
    std::vector<std::string> expected = StartUpLines(prog, "", false, false);
    for (const std::string& open : c.Opens) expected.push_back(Line(0, open));
    // Sent for every loaded game; only a game with menu sounds has it open.
    expected.push_back(Line(1, "play SFX_Select from 0"));
    for (const char* alias :
         {"SFX_Jump", "SFX_Enemy", "SFX_Clear", "SFX_GameOver", "BGM_Game", "SFX_Select",
          "SFX_Accept", "SFX_SystemMenuSelect", "SFX_SystemMenuAccept"}) {
      expected.push_back(Line(2, std::string("close ") + alias));
    }
    for (const std::string& open : c.Opens) expected.push_back(Line(2, open));
    EXPECT_EQ(log, expected) << c.Name;
  }
}

// ---- What the media layer made of it -----------------------------------------------

// The headless backend, also keeping whether each command succeeded and the
// reply it gave.
class AnsweringPlatform : public HeadlessPlatform {
 public:
  struct Answer {
    int64_t Pass;
    std::string Command;
    bool Ok;
    std::string Reply;
    bool operator==(const Answer&) const = default;
  };
  std::vector<Answer> Answers;

  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    bool ok = HeadlessPlatform::Media(request, mode);
    std::string reply = ok && request.Verb == MediaVerb::Status ? ModeReply(mode) : "";
    Answers.push_back({Pass(), MediaLog.back().Command, ok, reply});
    return ok;
  }
};

std::ostream& operator<<(std::ostream& out, const AnsweringPlatform::Answer& a) {
  return out << a.Pass << " " << a.Command << " -> " << (a.Ok ? "ok" : "failed") << " '" << a.Reply
             << "'";
}

class ScriptRunner : public FrameObserver {
 public:
  ScriptRunner(HeadlessPlatform& sys, const std::string& script) : sys_(sys) {
    std::string error;
    EXPECT_TRUE(ParseScript(script, events_, error)) << error;
  }
  void BeforePass(Program&, int64_t pass) override {
    sys_.SetPass(pass);
    ApplyScript(events_, pass, sys_);
  }
  void AfterPass(Program&, int64_t) override {}

 private:
  HeadlessPlatform& sys_;
  std::vector<ScriptEvent> events_;
};

// Runs the program as the runner does and returns the answers from pass
// `from` on.
std::vector<AnsweringPlatform::Answer> Answers(const ProgramFolder& prog,
                                               const std::string& commandLine,
                                               const std::string& script, int64_t frames,
                                               int64_t from,
                                               const std::vector<std::string>& dialog = {}) {
  AnsweringPlatform sys;
  for (const std::string& answer : dialog) sys.QueueDialogAnswer(answer);
  ScriptRunner runner(sys, script);
  {
    Program p(sys);
    p.Shell.ProgramDir = prog.Dir.Str();
    RunOptions run;
    run.CommandLine = commandLine;
    run.MaxPasses = frames;
    run.SeedGiven = true;
    run.Observer = &runner;
    Main(p, run);
  }
  std::vector<AnsweringPlatform::Answer> out;
  for (const auto& a : sys.Answers) {
    if (a.Pass >= from) out.push_back(a);
  }
  return out;
}

// Before any game the menus play the built-in sounds (and really can); the
// keys act once FrameCount has passed the start-up gates of 10.
TEST(SoundRunner, MenusPlayTheBuiltInSoundsBeforeAnyGame) {
  for (bool soundOn : {true, false}) {
    ProgramFolder prog(soundOn, true);
    // Down twice to "Option" ("Load" is skipped), choose it, down once.
    auto answers =
        Answers(prog, "", "12 tap DOWN\n13 tap DOWN\n14 tap SPACE\n15 tap DOWN\n", 15, 1);
    std::vector<AnsweringPlatform::Answer> expected;
    if (soundOn) {
      expected = {{12, "play SFX_SystemMenuSelect from 0", true, ""},
                  {13, "play SFX_SystemMenuSelect from 0", true, ""},
                  {14, "play SFX_SystemMenuAccept from 0", true, ""},
                  {15, "play SFX_SystemMenuSelect from 0", true, ""}};
    }
    EXPECT_EQ(answers, expected) << "SoundOn " << soundOn;
  }
}

// After a load the built-in sounds are closed and not played any more; the
// game's own menu sounds play only when it has them, and otherwise the menus
// ask for them in vain.
TEST(SoundRunner, MenusAreSilentAfterAGameWithoutMenuSounds) {
  GameFolder games;
  GameText extended;
  GameText plain;
  plain.Extended = false;
  std::string first = games.Add("first.agm", extended);
  for (bool secondExtended : {true, false}) {
    std::string second = games.Add("second.agm", secondExtended ? extended : plain);
    ProgramFolder prog(true, true);
    // Down to "Open", choose the second game; down again, and on to "Option".
    auto answers =
        Answers(prog, first, "1 tap DOWN\n2 tap SPACE\n3 tap DOWN\n4 tap DOWN\n5 tap SPACE\n", 5, 3,
                {second});
    const bool ok = secondExtended;
    EXPECT_EQ(answers,
              (std::vector<AnsweringPlatform::Answer>{{3, "play SFX_Select from 0", ok, ""},
                                                      {4, "play SFX_Select from 0", ok, ""},
                                                      {5, "play SFX_Accept from 0", ok, ""}}))
        << "second game extended " << secondExtended;
  }
  // A load that fails (its map ends early) shows its message before touching
  // the sounds: the first game's stay open and keep playing.
  std::string broken = games.Path("broken.agm");
  WriteFile(broken, GameFileText(extended).substr(0, GameFileText(extended).find("0202")));
  ProgramFolder prog(true, true);
  auto answers = Answers(prog, first, "1 tap DOWN\n2 tap SPACE\n3 tap DOWN\n", 3, 2, {broken});
  EXPECT_EQ(answers,
            (std::vector<AnsweringPlatform::Answer>{{3, "play SFX_Select from 0", true, ""}}));
}

// A round left from the pause screen leaves its music paused; the next
// round's start plays it from the beginning, so it ends a whole song's length
// after that start.
TEST(SoundRunner, ARoundAfterAnAbandonedPausePlaysTheMusicFromItsStart) {
  GameFolder games;
  std::string game = games.Add("round.agm", GameText{});
  ProgramFolder prog(true, true);
  // Start, pause in pass 3, back to the title in pass 5, start again in 6.
  auto answers =
      Answers(prog, game, "1 tap SPACE\n3 tap Q\n5 tap SPACE\n6 tap SPACE\n", 6 + 1068, 1);
  std::vector<AnsweringPlatform::Answer> expected = {
      {1, "play BGM_Game from 0", true, ""},
      {1, "play SFX_Accept from 0", true, ""},
      {2, "status BGM_Game mode", true, "playing"},
      {3, "pause BGM_Game notify", true, ""},
      {3, "status BGM_Game mode", true, "paused"},
      {5, "play SFX_Accept from 0", true, ""},  // leaving the pause: the music is left alone
      {6, "play BGM_Game from 0", true, ""},
      {6, "play SFX_Accept from 0", true, ""}};
  for (int64_t pass = 7; pass <= 6 + 1068; ++pass) {
    bool over = pass == 6 + 1067;
    expected.push_back({pass, "status BGM_Game mode", true, over ? "stopped" : "playing"});
    if (over) expected.push_back({pass, "play BGM_Game from 0", true, ""});
  }
  EXPECT_EQ(answers, expected);
}

}  // namespace
}  // namespace hop::test
