// Comforts around the game on the headless backend: the settings screen on
// F1 (the game frozen, bindings written to the settings file), screenshots
// on F12, dropped games, the comfort file. Traces without the settings
// screen keep their form.
#include "shell/comfort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pictures.h"
#include "shell/main_loop.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

// The runner on the sample game with a key script; its trace, by line and by row.
struct SimRun {
  // Installed: the program's own folder is read-only (here a plain file,
  // which even root cannot make a folder in) and the settings live in the
  // user's config folder.
  SimRun(const std::string& script, int64_t frames, const std::vector<int64_t>& shots = {},
         bool installed = false) {
    std::filesystem::create_directories(Dir.Path() / "system");
    WriteFile((Dir.Path() / "keys.txt").string(), script);
    SimOptions o;
    o.ProgramDir = Dir.Str();
    if (installed) {
      WriteFile((Dir.Path() / "bin").string(), "");
      o.ProgramDir = Dir.Str() + "/bin";
      o.Places.Installed = true;
      o.Places.Data = o.Places.Games = Dir.Str() + "/share";
      o.Places.Config = Dir.Str() + "/config";
      o.Places.Saves = o.Places.Lock = Dir.Str() + "/data";
    }
    o.CommandLine = SourcePath("games/sample/sample.agm");
    o.Frames = frames;
    o.InputFile = (Dir.Path() / "keys.txt").string();
    o.TraceFile = (Dir.Path() / "trace.jsonl").string();
    o.PicturesDir = (Dir.Path() / "pictures").string();
    for (int64_t pass : shots) o.Screenshots[pass].push_back(ShotPath(pass));
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
    Trace = Lines(ReadFile(o.TraceFile));
    Rows = ReadTrace(o.TraceFile);
  }
  const TraceRow& At(int64_t pass) const { return Rows.at(static_cast<size_t>(pass - 1)); }
  std::string ShotPath(int64_t pass) const {
    return (Dir.Path() / ("shot" + std::to_string(pass) + ".png")).string();
  }
  Settings SettingsFile() const {
    Settings s;
    ReadSettingsRecord(ReadFile((Dir.Path() / "system/config.dat").string()), s);
    return s;
  }
  bool SettingsFileWritten() const {
    return std::filesystem::exists(Dir.Path() / "system/config.dat");
  }
  std::vector<std::filesystem::path> Pictures() const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Dir.Path() / "pictures", ec)) {
      out.push_back(e.path());
    }
    return out;
  }
  TempDir Dir;
  std::vector<std::string> Trace;
  std::vector<TraceRow> Rows;
};

// F1 at 5 opens the screen on the title; Enter on the first row (jump), the
// new key, Escape closes at 20. Then Z held starts the round (the title
// confirms with the jump key on release), and the jump key is tried in play.
constexpr const char* BindZScript =
    "5 tap F1\n"
    "10 tap ENTER\n"
    "14 tap Z\n"
    "20 tap ESCAPE\n"
    "25 down Z\n"
    "28 up Z\n";

TEST(SettingsScreen, FreezesTheGameWhileOpen) {
  // Open at 5, moved about on (DOWN is also a game key), closed at 20.
  SimRun r("5 tap F1\n8 down DOWN\n10 up DOWN\n12 tap DOWN\n20 tap ESCAPE\n", 40);
  SimRun plain("", 24);
  for (int64_t pass = 1; pass <= 40; ++pass) {
    bool open = pass >= 5 && pass < 20;  // closed again during pass 20
    EXPECT_EQ(r.At(pass).Marker("overlay"), open) << pass;
    // No frame step while open: the frame count and the game stand still,
    // and afterwards the game goes on exactly as if the screen never opened.
    int64_t steps = pass < 5 ? pass : pass <= 20 ? 4 : pass - 16;
    if (pass < 5 || pass > 20) {
      EXPECT_EQ(r.At(pass).State(), plain.At(steps).State()) << pass;
    } else {
      EXPECT_EQ(r.At(pass).Int("f"), plain.At(4).Int("f") + 1) << pass;
    }
  }
}

TEST(SettingsScreen, NewJumpKeyIsWrittenAndJumpsTheNextRound) {
  const std::string script = std::string(BindZScript) +
                             "45 down SPACE\n47 up SPACE\n"  // the old key: nothing
                             "70 down Z\n72 up Z\n";
  SimRun r(script, 80);
  Settings file = r.SettingsFile();
  EXPECT_EQ(file.KeyJump, 90);
  EXPECT_EQ(file.KeySpare, 88);
  EXPECT_EQ(SettingsRecord(file).substr(0, 32), "#TRUE#,#TRUE#,90,88,37,39,40,38,");
  ASSERT_EQ(r.At(40).Int("GameMode"), 3) << "Z started the round";
  // Rising means a jump: the old key never starts one, the new key does.
  for (int64_t pass = 45; pass <= 69; ++pass) EXPECT_GE(r.At(pass).Int("PlayerVY"), 0) << pass;
  bool jumped = false;
  for (int64_t pass = 70; pass <= 80; ++pass) jumped = jumped || r.At(pass).Int("PlayerVY") < 0;
  EXPECT_TRUE(jumped);
}

TEST(SettingsScreen, KeyBoundElsewhereIsSwappedAndEscapeCancels) {
  struct Case {
    const char* Keys;
    int Jump, Spare;
    bool Written;
  } cases[] = {
      {"14 tap X\n", 88, 32, true},        // X was the spare key: they swap
      {"14 tap ESCAPE\n", 32, 88, false},  // cancelled: nothing changes
      {"14 tap SPACE\n", 32, 88, true},    // its own key again
  };
  for (const Case& c : cases) {
    SimRun r(std::string("5 tap F1\n10 tap ENTER\n") + c.Keys + "20 tap ESCAPE\n", 22);
    EXPECT_EQ(r.SettingsFileWritten(), c.Written) << c.Keys;
    if (!c.Written) continue;
    Settings s = r.SettingsFile();
    EXPECT_EQ(s.KeyJump, c.Jump) << c.Keys;
    EXPECT_EQ(s.KeySpare, c.Spare) << c.Keys;
  }
}

TEST(SettingsScreen, KeysPressedOnItDoNotReachTheGame) {
  // In play: the screen opens, the jump key is tapped and held on it, and
  // let go before it closes: the round goes on as if nothing was pressed.
  const std::string start = "5 down SPACE\n8 up SPACE\n";
  SimRun quiet(start, 60);
  // Q is the pause key, LEFT a walking key; neither means anything on the
  // screen's first row.
  SimRun r(start + "30 tap F1\n33 tap Q\n35 down LEFT\n38 up LEFT\n40 tap ESCAPE\n", 60);
  ASSERT_EQ(r.At(29).Int("GameMode"), 3);
  for (int64_t pass = 41; pass <= 60; ++pass) {
    EXPECT_EQ(r.At(pass).State(), quiet.At(pass - 11).State()) << pass;
  }
}

// Each choice row as its keys step it: Left and Right by one within the
// choice's bounds, Enter a step of the row's own (the speed wrapping round).
TEST(SettingsScreen, ChoiceRowsStepAsTheirKeysSay) {
  struct Case {
    const char* name;
    int ups;  // from the first row, round to the row (1: fullscreen, the last)
    int scale, speed;
    bool on;  // the row's choice, where it is on or off
    int key;
    int wantScale, wantSpeed;
    bool wantOn;
  };
  const Case cases[] = {
      {"fullscreen on with Enter", 1, 2, 100, false, vk::Enter, 2, 100, true},
      {"fullscreen off with Left", 1, 2, 100, true, vk::Left, 2, 100, false},
      {"scale up with Enter", 2, 2, 100, false, vk::Enter, 3, 100, false},
      {"scale down with Left", 2, 2, 100, false, vk::Left, 1, 100, false},
      {"no scale below 1", 2, 1, 100, false, vk::Left, 1, 100, false},
      {"no scale above 16", 2, 16, 100, false, vk::Right, 16, 100, false},
      {"slower with Right", 3, 2, 100, false, vk::Right, 2, 90, false},
      {"slower with Enter", 3, 2, 90, false, vk::Enter, 2, 75, false},
      {"Enter from the slowest to full speed", 3, 2, 50, false, vk::Enter, 2, 100, false},
      {"Right stops at the slowest", 3, 2, 50, false, vk::Right, 2, 50, false},
      {"Left stops at full speed", 3, 2, 100, false, vk::Left, 2, 100, false},
      {"keys shown with Right", 4, 2, 100, false, vk::Right, 2, 100, true},
      {"ghost with Enter", 5, 2, 100, false, vk::Enter, 2, 100, true},
      {"ghost off with Right", 5, 2, 100, true, vk::Right, 2, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessFixture f;
    Program& p = *f.P;
    ComfortChoices start;
    start.Window.Scale = c.scale;
    start.Window.Fullscreen = c.ups == 1 && c.on;
    start.Window.ShowKeys = c.ups == 4 && c.on;
    start.Ghost = c.ups == 5 && c.on;
    start.SpeedPercent = c.speed;
    ApplyComforts(p, start);
    OpenSettingsScreen(p);
    auto tap = [&](int vk) {
      f.Sys.TapKey(vk);
      SettingsScreenStep(p, -1);
      SettingsScreenStep(p, -1);
    };
    for (int i = 0; i < c.ups; ++i) tap(vk::Up);
    tap(c.key);
    const ComfortChoices& now = p.Comfort.Choices;
    EXPECT_EQ(p.Sys.Comforts(), now.Window) << "the window has what the shell holds";
    EXPECT_EQ(now.Window.Scale, c.wantScale);
    EXPECT_EQ(now.SpeedPercent, c.wantSpeed);
    const bool on = c.ups == 1   ? now.Window.Fullscreen
                    : c.ups == 4 ? now.Window.ShowKeys
                                 : now.Ghost;
    EXPECT_EQ(on, c.wantOn);
  }
}

// The comforts with a row on the settings screen fill its places from the
// first, once each, and each can be shown and changed.
TEST(SettingsScreen, EachChoiceRowHasOnePlace) {
  std::vector<int> places;
  for (const ComfortRow& row : ComfortRows()) {
    if (row.Screen.Place < 0) continue;
    SCOPED_TRACE(row.Key);
    places.push_back(row.Screen.Place);
    EXPECT_NE(row.Screen.Label, nullptr);
    EXPECT_NE(row.Screen.Shown, nullptr);
    EXPECT_NE(row.Screen.Change, nullptr);
  }
  std::sort(places.begin(), places.end());
  ASSERT_EQ(static_cast<int>(places.size()), ScreenChoiceCount());
  for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], static_cast<int>(i));
}

TEST(Screenshots, F12SavesTheFrameOnScreenAndNeverOverwrites) {
  SimRun r("10 tap F12\n11 tap F12\n", 12, {9});
  std::vector<std::filesystem::path> pictures = r.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  for (const auto& path : pictures) {
    EXPECT_EQ(path.filename().string().rfind("Hopscape Sample 20", 0), 0u) << path;
  }
  // The frame on screen when F12 went down is the one pass 9 left.
  Surface shot, reference;
  std::string error;
  ASSERT_TRUE(LoadPictureFile(r.ShotPath(9), reference, error)) << error;
  ASSERT_TRUE(LoadPictureFile(pictures[0].string(), shot, error)) << error;
  EXPECT_EQ(shot.W, 224);
  EXPECT_EQ(shot.Px, reference.Px);
  // F12 is not a game key: the trace is the one without it.
  SimRun plain("", 12);
  EXPECT_EQ(r.Trace, plain.Trace);
}

TEST(Screenshots, FileNamesAreMadeSafe) {
  struct Case {
    const char* Title;
    const char* Name;
  } cases[] = {
      {"Hopscape Sample", "Hopscape Sample"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"", "Hopscape"},
      {"...", "Hopscape"},
      {"tab\there\nnew", "tab_here_new"},
      {"ゲーム", "ゲーム"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.Title), c.Name) << c.Title;
}

TEST(Screenshots, AFolderThatCannotBeMadeIsReportedInTheCaption) {
  HeadlessFixture f;
  WriteFile((f.Dir.Path() / "not-a-folder").string(), "x");
  f.Sys.SetPicturesFolder((f.Dir.Path() / "not-a-folder" / "pictures").string());
  RunOptions o;
  ASSERT_TRUE(StartUp(*f.P, o));
  f.Sys.TapKey(123);
  EXPECT_FALSE(ComfortPass(*f.P));
  ASSERT_EQ(f.Sys.Notices.size(), 1u);
  EXPECT_EQ(
      f.Sys.Notices[0].rfind("スクリーンショットを保存できません: cannot make the folder ", 0), 0u)
      << f.Sys.Notices[0];
}

TEST(DroppedGames, OpenOnTheTitleMenuAsOpenDoesAndWaitForItElsewhere) {
  HeadlessFixture f;
  Program& p = *f.P;
  RunOptions o;
  ASSERT_TRUE(StartUp(p, o));
  ASSERT_EQ(p.Shell.GameLoaded, 0);
  f.Sys.DropFile(SourcePath("games/sample/sample.agm"));
  ComfortPass(p);
  EXPECT_EQ(p.Shell.GameLoaded, 1);
  EXPECT_EQ(f.Sys.Caption, "Hopscape Sample");
  EXPECT_TRUE(f.Sys.Notices.empty());

  // A file that is not a game: the same message as "Open" gives.
  f.Sys.DropFile((f.Dir.Path() / "system/select.wav").string());
  ComfortPass(p);
  ASSERT_EQ(f.Sys.Messages.size(), 1u);
  EXPECT_EQ(f.Sys.Messages[0].Title, "エラー");

  // Elsewhere it waits, said in the caption, and opens when the title menu
  // shows again; a later game replaces the one waiting.
  p.Shell.Mode = GameMode::Playing;
  const std::string path = p.Game.GamePath;
  f.Sys.DropFile(SourcePath("games/sample/sample_skin.agm"));
  ComfortPass(p);
  f.Sys.DropFile(SourcePath("games/sample/sample.agm"));
  ComfortPass(p);
  EXPECT_EQ(p.Game.GamePath, path);
  EXPECT_EQ(f.Sys.Notices, (std::vector<std::string>{GameWaitsNotice, GameWaitsNotice}));
  p.Shell.Mode = GameMode::Paused;
  ComfortPass(p);
  EXPECT_EQ(p.Game.GamePath, path);
  p.Shell.Mode = GameMode::Title;
  ComfortPass(p);
  EXPECT_EQ(p.Game.GamePath, SourcePath("games/sample/sample.agm"));
  EXPECT_TRUE(p.Comfort.WaitingGame.empty());

  // On the title menu under the settings screen it waits for the screen to
  // close (F1 again).
  f.Sys.TapKey(112);
  ComfortPass(p);
  ASSERT_TRUE(p.SettingsView.Screen.Open);
  f.Sys.DropFile(SourcePath("games/sample/sample_skin.agm"));
  ComfortPass(p);
  EXPECT_EQ(p.Game.GamePath, SourcePath("games/sample/sample.agm"));
  EXPECT_EQ(f.Sys.Notices.size(), 3u);
  f.Sys.TapKey(112);
  ComfortPass(p);
  EXPECT_FALSE(p.SettingsView.Screen.Open);
  EXPECT_EQ(p.Game.GamePath, SourcePath("games/sample/sample_skin.agm"));
}

TEST(ComfortFile, ReadsWhatItWritesAndKeepsChoicesOnBadLines) {
  ComfortChoices c;
  c.Window.Scale = 4;
  c.Window.Fullscreen = true;
  c.Window.PadKeys = {PadButton::West, PadButton::South, PadButton::Start, PadButton::LeftShoulder};
  c.Ghost = true;
  c.Window.ShowKeys = true;
  ComfortChoices back;
  ReadComfortRecord(ComfortRecord(c), back);
  EXPECT_EQ(back, c);
  // Off, the default, writes no line: files of before stay as they were.
  EXPECT_EQ(ComfortRecord(ComfortChoices{}).find("ghost"), std::string::npos);
  EXPECT_EQ(ComfortRecord(ComfortChoices{}).find("show-keys"), std::string::npos);
  for (const char* bad : {"ghost=on\nshow-keys=yes\n", "ghost=\nshow-keys=ON\n"}) {
    ComfortChoices r;
    r.Ghost = r.Window.ShowKeys = true;
    ReadComfortRecord(bad, r);
    EXPECT_TRUE(r.Ghost && r.Window.ShowKeys) << "kept on a bad line: " << bad;
  }

  struct Case {
    const char* Text;
    int Scale;
    bool Fullscreen;
  } cases[] = {
      {"scale=3\r\nfullscreen=on\r\n", 3, true},
      {"scale=-1\nfullscreen=yes\n", 0, false},
      {"scale=99\n", 0, false},
      {"scale=16\n", 16, false},
      {"scale=17\n", 0, false},
      {"scale=+2\nscale= 2\nscale=2 \n", 0, false},
      {"scale=\nscale=2x\n", 0, false},
      {"nonsense\n=\npad-jump=nowhere\n", 0, false},
  };
  for (const Case& k : cases) {
    ComfortChoices r;
    ReadComfortRecord(k.Text, r);
    EXPECT_EQ(r.Window.Scale, k.Scale) << k.Text;
    EXPECT_EQ(r.Window.Fullscreen, k.Fullscreen) << k.Text;
    EXPECT_EQ(r.Window.PadKeys, WindowComforts{}.PadKeys) << k.Text;
  }
}

// The lines as every earlier version wrote them: the first comforts always,
// the later ones only away from their defaults, in this order.
TEST(ComfortFile, WrittenAsEarlierVersionsWroteIt) {
  ComfortChoices c;
  EXPECT_EQ(ComfortRecord(c),
            "scale=0\nfullscreen=off\npad-jump=south\npad-spare=east\npad-pause=start\n"
            "pad-save=back\n");
  c.Window.Scale = 4;
  c.Window.Fullscreen = true;
  c.Window.PadKeys = {PadButton::West, PadButton::South, PadButton::Start, PadButton::LeftShoulder};
  c.SpeedPercent = 75;
  c.Ghost = true;
  c.Window.ShowKeys = true;
  EXPECT_EQ(ComfortRecord(c),
            "scale=4\nfullscreen=on\npad-jump=west\npad-spare=south\npad-pause=start\n"
            "pad-save=left-shoulder\nspeed=75\nghost=best-run\nshow-keys=on\n");
}

TEST(ComfortFile, ChoicesOnTheSettingsScreenGoBesideTheSettingsFile) {
  // Down to the speed row (14 rows down), one slower; the scale row, one
  // larger; fullscreen on.
  std::string script = "5 tap F1\n";
  for (int i = 0; i < 14; ++i) script += std::to_string(8 + 2 * i) + " tap DOWN\n";
  script += "36 tap RIGHT\n38 tap DOWN\n44 tap RIGHT\n46 tap DOWN\n48 tap ENTER\n50 tap ESCAPE\n";
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "portable");
    SimRun r(script, 52, {}, installed);
    ComfortChoices c;
    const char* folder = installed ? "config" : "system";
    ReadComfortRecord(ReadFile((r.Dir.Path() / folder / "comfort.ini").string()), c);
    EXPECT_EQ(c.SpeedPercent, 90);
    EXPECT_EQ(c.Window.Scale, 2);
    EXPECT_TRUE(c.Window.Fullscreen);
    // A run watched before any program of the player's starts reads the same file.
    Folders places;
    places.Installed = installed;
    places.Config = r.Dir.Str() + "/config";
    EXPECT_EQ(PlayerComforts(r.Dir.Str() + (installed ? "/bin" : ""), places), c);
    // The settings file is not touched by window choices.
    EXPECT_FALSE(std::filesystem::exists(r.Dir.Path() / folder / "config.dat"));
  }
}

}  // namespace
}  // namespace hop::test
