// Comforts in the desktop backend on SDL's dummy video driver: comfort keys
// taken before the game's key queries, the window scale, dropped files and
// games handed over by another copy, and a virtual gamepad that plays the
// sample game through to a clear.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/handoff.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/comfort_keys.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/synthetic_events.h"
#include "replay/ghost.h"
#include "services/script.h"
#include "services/state_fields.h"
#include "shell/comfort.h"
#include "shell/main_loop.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

class SdlComfort : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("HOPSCAPE_SCALE");
    // The dummy window never has the focus; SDL leaves a gamepad alone then.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    std::string error;
    Sys = MakeSdlPlatform(error);
    ASSERT_NE(Sys, nullptr) << error;
    Sys->SetGameKeys(DefaultGameKeys);
  }
  static void Key(const char* name, bool down, int modifiers = NoModifier) {
    ASSERT_TRUE(PushSyntheticKey(ScancodeNamed(name), down, modifiers));
  }
  std::unique_ptr<Platform> Sys;
};

TEST(ComfortKeys, TakenUnlessTheGameBindsThem) {
  std::array<int16_t, 8> enterJumps = DefaultGameKeys;
  enterJumps[0] = 13;
  std::array<int16_t, 8> bindsF = {112, 122, 123, 39, 40, 38, 81, 82};
  std::array<int16_t, 8> bindsModifiers = {18, 17, 37, 39, 40, 38, 81, 82};
  struct Case {
    int Vk;
    bool Alt, Ctrl;
    const std::array<int16_t, 8>& Bound;
    ComfortKey Want;
  } cases[] = {
      {112, false, false, DefaultGameKeys, ComfortKey::SettingsScreen},
      {122, false, false, DefaultGameKeys, ComfortKey::Fullscreen},
      {123, false, false, DefaultGameKeys, ComfortKey::Screenshot},
      {13, true, false, DefaultGameKeys, ComfortKey::Fullscreen},
      {13, true, false, enterJumps, ComfortKey::Fullscreen},  // Enter alone stays the game's
      {13, false, false, enterJumps, ComfortKey::None},
      {187, false, true, DefaultGameKeys, ComfortKey::Larger},
      {107, false, true, DefaultGameKeys, ComfortKey::Larger},
      {189, false, true, DefaultGameKeys, ComfortKey::Smaller},
      {109, false, true, DefaultGameKeys, ComfortKey::Smaller},
      {187, false, false, DefaultGameKeys, ComfortKey::None},
      {112, false, false, bindsF, ComfortKey::None},
      {122, false, false, bindsF, ComfortKey::None},
      {123, false, false, bindsF, ComfortKey::None},
      {13, true, false, bindsModifiers, ComfortKey::None},
      {187, false, true, bindsModifiers, ComfortKey::None},
      {32, true, true, DefaultGameKeys, ComfortKey::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComfortKeyOf(c.Vk, c.Alt, c.Ctrl, c.Bound), c.Want)
        << c.Vk << " alt " << c.Alt << " ctrl " << c.Ctrl;
  }
}

TEST_F(SdlComfort, ComfortKeysNeverReadDownToTheGame) {
  std::array<int16_t, 8> keys = DefaultGameKeys;
  keys[0] = 13;  // Enter jumps
  Sys->SetGameKeys(keys);
  Key("F1", true);
  Key("F12", true);
  Key("Left Alt", true, AltHeld);
  Key("Return", true, AltHeld);
  Sys->PumpEvents();
  EXPECT_FALSE(Sys->QueryKey(112));
  EXPECT_FALSE(Sys->QueryKey(123));
  EXPECT_FALSE(Sys->QueryKey(13)) << "Alt+Enter does not jump";
  EXPECT_TRUE(Sys->QueryKey(18));
  ComfortRequests r = Sys->TakeComfortRequests();
  EXPECT_TRUE(r.SettingsScreen);
  EXPECT_TRUE(r.Screenshot);
  // Their key-ups are not the game's either, and Enter alone is.
  Key("Return", false, AltHeld);
  Key("Left Alt", false);
  Key("F1", false);
  Key("Return", true);
  Sys->PumpEvents();
  EXPECT_FALSE(Sys->QueryKey(112));
  EXPECT_TRUE(Sys->QueryKey(13));
  EXPECT_FALSE(Sys->TakeComfortRequests().SettingsScreen);

  // Bound as a game key, F1 is the game's.
  keys[1] = 112;
  Sys->SetGameKeys(keys);
  Key("F1", true);
  Sys->PumpEvents();
  EXPECT_TRUE(Sys->QueryKey(112));
  EXPECT_FALSE(Sys->TakeComfortRequests().SettingsScreen);
}

TEST_F(SdlComfort, CtrlPlusAndMinusChangeTheScaleWithinTheDisplay) {
  WindowComforts c;
  c.Scale = 1;
  Sys->SetComforts(c);
  ASSERT_EQ(Sys->Comforts().Scale, 1);
  int last = 1;
  for (int i = 0; i < 20; ++i) {  // up to the largest that fits, then no further
    Key("=", true, CtrlHeld);
    Key("=", false, CtrlHeld);
    Sys->PumpEvents();
    int now = Sys->Comforts().Scale;
    EXPECT_GE(now, last);
    last = now;
  }
  EXPECT_GT(last, 1);
  EXPECT_LE(last * 224, 1024) << "the dummy display is 1024 x 768";
  Key("Keypad -", true, CtrlHeld);
  Sys->PumpEvents();
  EXPECT_EQ(Sys->Comforts().Scale, last - 1);
  EXPECT_FALSE(Sys->QueryKey(109));
  EXPECT_FALSE(Sys->QueryKey(187));
}

TEST_F(SdlComfort, DroppedFilesAreHandedOn) {
  ASSERT_TRUE(PushSyntheticDrop("/tmp/some game.agm"));
  Sys->PumpEvents();
  EXPECT_EQ(Sys->TakeComfortRequests().DroppedFiles,
            std::vector<std::string>{"/tmp/some game.agm"});
  EXPECT_TRUE(Sys->TakeComfortRequests().DroppedFiles.empty());
}

TEST_F(SdlComfort, GamesHandedOverComeAsDropsOnceTheLockIsHeld) {
  TempDir dir;
  const std::string lock = (dir.Path() / "hopscape.lock").string();
  EXPECT_FALSE(HandOver(lock, "/games/early.agm")) << "nothing listens before the lock";
  ASSERT_TRUE(Sys->ClaimSingleInstance(lock));
  ASSERT_TRUE(HandOver(lock, "/games/some game.agm"));
  std::vector<std::string> got;
  for (int i = 0; i < 100 && got.empty(); ++i) {
    got = Sys->TakeComfortRequests().DroppedFiles;
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, std::vector<std::string>{"/games/some game.agm"});
  EXPECT_TRUE(Sys->TakeComfortRequests().DroppedFiles.empty());
  // The copy that ends closes the channel with the lock.
  Sys.reset();
  EXPECT_FALSE(HandOver(lock, "/games/late.agm"));
}

// Every comfort the file holds, each set to a value other than its default,
// comes back whole through each backend the shell hands its part to, and
// into the comfort file, so that none is dropped between the settings
// screen, the window and the file.
TEST_F(SdlComfort, EveryComfortSurvivesARoundTripThroughEachBackend) {
  std::string text;
  for (const ComfortRow& row : ComfortRows())
    text += std::string(row.Key) + "=" + row.Example + "\n";
  ComfortChoices chosen;
  ReadComfortRecord(text, chosen);
  const ComfortChoices defaults;
  for (const ComfortRow& row : ComfortRows()) {
    SCOPED_TRACE(row.Key);
    EXPECT_EQ(row.Write(chosen), row.Example) << "read from the file";
    EXPECT_NE(row.Write(defaults), row.Example) << "an example that is not the default";
  }
  HeadlessPlatform headless;
  GhostLayer ghost(*Sys);  // as the window and the page stand in front of the desktop backend
  struct Backend {
    const char* name;
    Platform& sys;
  } backends[] = {{"desktop", *Sys}, {"headless", headless}, {"ghost over the desktop", ghost}};
  for (const Backend& b : backends) {
    SCOPED_TRACE(b.name);
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "system");
    Program p(b.sys);
    p.Shell.ProgramDir = dir.Str();
    ApplyComforts(p, chosen);
    EXPECT_EQ(b.sys.Comforts(), chosen.Window);
    ComfortPass(p);
    EXPECT_EQ(ReadFile(dir.Str() + "/system/comfort.ini"), ComfortRecord(chosen));
    ComfortChoices back = defaults;
    back.Window.Scale = 1;
    ApplyComforts(p, back);
    ComfortPass(p);
    EXPECT_EQ(ReadFile(dir.Str() + "/system/comfort.ini"), ComfortRecord(back)) << "and back";
  }
}

TEST_F(SdlComfort, PadActsAsTheBoundKeysAndFollowsItsButtons) {
  ASSERT_TRUE(AttachVirtualPad()) << "virtual joystick";
  Sys->PumpEvents();  // the pad comes in as a hot-plugged controller
  ASSERT_TRUE(SetVirtualPad(VirtualPadControl::South, true));
  ASSERT_TRUE(SetVirtualPad(VirtualPadControl::Right, true));
  Sys->PumpEvents();
  EXPECT_TRUE(Sys->QueryKey(32));
  EXPECT_TRUE(Sys->QueryKey(39));
  EXPECT_FALSE(Sys->QueryKey(37));
  EXPECT_EQ(Sys->TakeComfortRequests().PadButton, 0);
  SetVirtualPad(VirtualPadControl::South, false);
  SetVirtualPad(VirtualPadControl::Right, false);
  // The stick counts past its dead zone only.
  struct Case {
    int X, Y, Vk;
    bool Down;
  } sticks[] = {{-5000, 0, 37, false}, {-20000, 0, 37, true}, {0, 20000, 40, true},
                {0, -9000, 38, false}, {0, -30000, 38, true}, {25000, 0, 39, true}};
  for (const Case& c : sticks) {
    SetVirtualPadStick(c.X, c.Y);
    Sys->PumpEvents();
    Sys->QueryKey(c.Vk);  // spends a press latched on the way
    EXPECT_EQ(Sys->QueryKey(c.Vk), c.Down) << c.X << "," << c.Y;
  }
  SetVirtualPadStick(0, 0);
  // Swapped on the settings screen: east jumps, south is the spare key.
  WindowComforts choices = Sys->Comforts();
  choices.PadKeys[0] = PadButton::East;
  choices.PadKeys[1] = PadButton::South;
  Sys->SetComforts(choices);
  SetVirtualPad(VirtualPadControl::East, true);
  Sys->PumpEvents();
  EXPECT_TRUE(Sys->QueryKey(32));
  EXPECT_FALSE(Sys->QueryKey(88));
  SetVirtualPad(VirtualPadControl::East, false);
  DetachVirtualPad();
  Sys->PumpEvents();
  EXPECT_FALSE(Sys->QueryKey(32));
}

// The settings screen lets a player pick the jump, spare, pause and save
// buttons by pressing them; the d-pad is kept for moving.
TEST_F(SdlComfort, PadButtonPressesOfferedToTheSettingsScreenLeaveOutTheDpad) {
  ASSERT_TRUE(AttachVirtualPad()) << "virtual joystick";
  Sys->PumpEvents();
  ASSERT_TRUE(SetVirtualPad(VirtualPadControl::Up, true));
  Sys->PumpEvents();
  EXPECT_EQ(Sys->TakeComfortRequests().PadButton, -1);
  SetVirtualPad(VirtualPadControl::Up, false);
  // The last choosable press between two frames counts.
  SetVirtualPad(VirtualPadControl::Back, true);
  SetVirtualPad(VirtualPadControl::Down, true);
  Sys->PumpEvents();
  EXPECT_EQ(Sys->TakeComfortRequests().PadButton, static_cast<int>(PadButton::Back));
  SetVirtualPad(VirtualPadControl::Back, false);
  SetVirtualPad(VirtualPadControl::Down, false);
  DetachVirtualPad();
  Sys->PumpEvents();
}

// The recorded clear of the sample game, played with the pad's d-pad and
// south button instead of the keyboard: the same trace as the runner's.
TEST_F(SdlComfort, VirtualPadPlaysTheSampleGameToAClear) {
  std::string script = ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt"));
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript(script, events, error)) << error;
  constexpr int64_t Passes = 600;

  TempDir runnerDir;
  std::filesystem::create_directories(runnerDir.Path() / "system");
  WriteFile((runnerDir.Path() / "keys.txt").string(), script);
  SimOptions o;
  o.ProgramDir = runnerDir.Str();
  o.CommandLine = SourcePath("games/sample/sample.agm");
  o.Frames = Passes;
  o.InputFile = (runnerDir.Path() / "keys.txt").string();
  o.TraceFile = (runnerDir.Path() / "trace.jsonl").string();
  ASSERT_EQ(RunSim(o, error), 0) << error;
  std::vector<std::string> expected = Lines(ReadFile(o.TraceFile));

  ASSERT_TRUE(AttachVirtualPad());
  ASSERT_TRUE(PushSyntheticFocus(true));  // as the runner's window has it
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "system");
  Program p(*Sys);
  p.Shell.ProgramDir = dir.Str();
  RunOptions run;
  run.CommandLine = o.CommandLine;
  run.SeedGiven = true;
  run.Seed = 1;
  ASSERT_TRUE(StartUp(p, run));
  bool cleared = false;
  // The frame loop without its pacing wait: the game's steps never read the clock.
  for (int64_t pass = 1; pass <= Passes; ++pass) {
    for (const ScriptEvent& ev : events) {
      if (ev.Pass != pass) continue;
      for (int key : ev.Keys) {
        ASSERT_TRUE(key == 32 || key == 39) << key;
        SetVirtualPad(key == 32 ? VirtualPadControl::South : VirtualPadControl::Right,
                      ev.What == ScriptEvent::Kind::Down);
      }
    }
    int32_t frameSeen = p.Shell.FrameCount;
    HandleCloseRequests(p, p.Sys.PumpEvents());
    p.Shell.FrameStart = p.Sys.Ticks();
    if (!ComfortPass(p)) {
      RunFrameStep(p);
      p.Shell.FrameCount++;
    }
    ASSERT_EQ(TraceLine(p, pass, frameSeen), expected.at(static_cast<size_t>(pass - 1)));
    cleared = cleared || p.Shell.Mode == GameMode::ClearShown;
  }
  EXPECT_TRUE(cleared);
  DetachVirtualPad();
}

}  // namespace
}  // namespace hop::test
