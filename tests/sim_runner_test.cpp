/*
 * Tests the simulation runner's inputs and outputs. Input scripts of timed key, focus and close
 * events are parsed into ScriptEvents, and command-line arguments into SimOptions; bad lines and
 * arguments give one-line errors. The built hopscape-sim binary is run to check its exit statuses.
 * Runs through RunSim are checked on what they write: a per-pass trace, screenshots, the media log
 * and messages. SimFixture gives each run a fresh program folder that already holds a system
 * folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "services/script.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

struct SimFixture {
  SimFixture() {
    std::filesystem::create_directories(Dir.Path() / "system");
    Options.ProgramDir = Dir.Str();
  }
  std::string Path(const std::string& name) const { return (Dir.Path() / name).string(); }
  // Keeps RunSim's error text in Error so a failing check can print it; 0 is the status the tests
  // expect for success.
  int Run() {
    std::string error;
    int status = RunSim(Options, error);
    Error = error;
    return status;
  }
  TempDir Dir;
  SimOptions Options;
  std::string Error;
};

// Comment lines and blank lines produce no events, and text after # on a line is dropped. Key
// names ignore case, letters and digits give their ASCII codes, F12 gives 123 and bare numbers are
// codes: "SPACE left 81" gives 32, 37, 81.
TEST(SimScript, ParsesEveryEventKindAndKeyName) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(
      ParseScript("# a comment\n"
                  "1 down SPACE left 81\n"
                  "\n"
                  "2 up space   # trailing comment\n"
                  "3 tap A z 7 F12\n"
                  "4 focus off\n"
                  "5 focus on\n"
                  "6 close\n",
                  events, error))
      << error;
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].Keys, (std::vector<int>{32, 37, 81}));
  EXPECT_EQ(events[1].What, ScriptEvent::Kind::Up);
  EXPECT_EQ(events[2].Keys, (std::vector<int>{'A', 'Z', '7', 123}));
  EXPECT_EQ(events[3].What, ScriptEvent::Kind::FocusOff);
  EXPECT_EQ(events[5].What, ScriptEvent::Kind::Close);
  EXPECT_EQ(events[5].Pass, 6);
}

TEST(SimScript, RejectsBadLinesNamingTheLine) {
  for (const char* bad : {"x down SPACE", "0 down SPACE", "1 down", "1 down NOSUCHKEY", "1 press A",
                          "1 focus", "1 focus maybe", "1 close now", "1 down 300"}) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("# ok\n") + bad + "\n", events, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << bad << ": " << error;
  }
}

// Each bad list must fail with a non-empty error on one line. In the good list, repeated --dialog
// answers keep their order, two screenshots for pass 3 are both kept, and the program folder comes
// from the second argument.
TEST(SimArgs, BadArgumentsGiveAOneLineError) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"--frames"},
                                             {"--frames", "ten"},
                                             {"--seed", "-3"},
                                             {"--screenshot", "5"},
                                             {"--screenshot", "0=x.png"},
                                             {"--bogus"}}) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(ParseSimArgs(args, "/tmp", o, error)) << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimArgs({"--dialog", "/a.agm", "--dialog", "cancel", "--screenshot", "3=a.png",
                            "--screenshot", "3=b.png", "--frames", "9"},
                           "/prog", o, error));
  EXPECT_EQ(o.ProgramDir, "/prog");
  EXPECT_EQ(o.DialogAnswers, (std::vector<std::string>{"/a.agm", "cancel"}));
  EXPECT_EQ(o.Screenshots[3].size(), 2u);
  EXPECT_EQ(o.Frames, 9);
}

TEST(SimRunner, ExitStatusOfTheProgram) {
  std::string sim = std::string(HOPSCAPE_BINARY_DIR) + "/hopscape-sim";
  TempDir dir;
  std::string quiet = " >/dev/null 2>&1";
  auto status = [&](const std::string& args) {
    int raw = std::system((sim + " --program-dir " + dir.Str() + " " + args + quiet).c_str());
    // WEXITSTATUS takes the program's exit code from std::system's raw status: 0 for a good run, 2
    // for a bad argument, a missing script or a bad script line.
    return WEXITSTATUS(raw);
  };
  EXPECT_EQ(status("--frames 2"), 0);
  EXPECT_EQ(status("--frames two"), 2);
  EXPECT_EQ(status("--input " + dir.Str() + "/no-such-script --frames 2"), 2);
  WriteFile(dir.Str() + "/bad.txt", "1 jump SPACE\n");
  EXPECT_EQ(status("--input " + dir.Str() + "/bad.txt --frames 2"), 2);
}

TEST(SimRunner, TraceHasOneLinePerPassWithTheFrameTheStepSaw) {
  SimFixture s;
  s.Options.Frames = 4;
  s.Options.TraceFile = s.Path("trace.jsonl");
  ASSERT_EQ(s.Run(), 0) << s.Error;
  const std::vector<TraceRow> rows = ReadTrace(s.Options.TraceFile);
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_GE(rows[i].Names.size(), 2u);
    EXPECT_EQ(rows[i].Names[0], "pass");
    EXPECT_EQ(rows[i].Names[1], "f");
    // Row i belongs to pass i + 1 but shows f == i, because the step sees FrameCount before it is
    // counted up.
    EXPECT_EQ(rows[i].Int("pass"), i + 1);
    EXPECT_EQ(rows[i].Int("f"), i);
  }
  const TraceRow& last = rows[3];
  EXPECT_EQ(last.Int("GameMode"), 1);
  EXPECT_EQ(last.Int("MenuCursor"), 0);
  EXPECT_EQ(last.Int("GameLoaded"), 0);
  EXPECT_TRUE(last.Flag("SoundOn"));
  EXPECT_TRUE(last.Flag("BgmOn"));
  for (const char* number :
       {"PlayerX", "PlayerFrame", "SaveNoticeUntil", "EndFrame", "CurtainOffset", "FadeStep"}) {
    // Each named number field must be present in the trace, that is, not read as INT64_MIN.
    EXPECT_NE(last.Int(number), INT64_MIN) << number;
  }
  EXPECT_TRUE(last.List("bouncers").empty());
  EXPECT_TRUE(last.List("walkers").empty());
  ASSERT_TRUE(last.Has("gates"));
  EXPECT_EQ(last.Fields.at("gates").Members.count("32"), 1u);
  EXPECT_EQ(last.Text("screen").size(), 16u);
}

// The screenshot asked for on pass 2 is written. Media log and message lines begin with the pass
// number and a tab, and the /develop notice appears on pass 0.
TEST(SimRunner, ScreenshotsMediaLogAndMessages) {
  SimFixture s;
  s.Options.Frames = 3;
  s.Options.CommandLine = "/develop";
  s.Options.Screenshots[2].push_back(s.Path("two.png"));
  s.Options.MediaLogFile = s.Path("media.txt");
  s.Options.MessagesFile = s.Path("messages.txt");
  ASSERT_EQ(s.Run(), 0) << s.Error;
  EXPECT_TRUE(std::filesystem::exists(s.Path("two.png")));
  auto media = Lines(ReadFile(s.Options.MediaLogFile));
  ASSERT_GE(media.size(), 2u);
  EXPECT_EQ(media[0],
            "0\topen \"" + s.Dir.Str() + "/system/select.wav\" alias SFX_SystemMenuSelect");
  EXPECT_EQ(
      Lines(ReadFile(s.Options.MessagesFile)),
      std::vector<std::string>{"0\tinformation\tHopscape\t開発者向けモードで起動しています。"});
}

TEST(SimRunner, CloseInTheScriptEndsTheRunThroughShutdown) {
  SimFixture s;
  WriteFile(s.Path("script.txt"), "3 close\n");
  s.Options.InputFile = s.Path("script.txt");
  s.Options.Frames = 50;
  s.Options.TraceFile = s.Path("trace.jsonl");
  s.Options.MediaLogFile = s.Path("media.txt");
  ASSERT_EQ(s.Run(), 0) << s.Error;
  // The close on pass 3 leaves only passes 1 and 2 in the trace, and the shutdown's last media
  // command, on pass 3, closes SFX_SystemMenuAccept.
  EXPECT_EQ(Lines(ReadFile(s.Options.TraceFile)).size(), 2u);
  auto media = Lines(ReadFile(s.Options.MediaLogFile));
  ASSERT_FALSE(media.empty());
  EXPECT_EQ(media.back(), "3\tclose SFX_SystemMenuAccept");
}

}  // namespace
}  // namespace hop::test
