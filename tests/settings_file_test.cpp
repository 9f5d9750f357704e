// The settings file: its record, how it is read, and when it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "platform/headless/headless_platform.h"
#include "shell/main_loop.h"
#include "shell/settings.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// The record that a default Settings writes: two booleans as #TRUE#/#FALSE#, then eight key codes
// in the order Jump, Spare, Left, Right, Down, Up, Pause, Save, then the quoted default game
// (empty here), ended by CRLF.
const std::string DefaultRecord = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n";

struct SettingsFileTest : ::testing::Test {
  HeadlessFixture F;
  // Binds to F.P, so F must stay declared before p for F to be constructed first.
  Program& p = *F.P;
  std::string Path() const { return F.Dir.Str() + "/system/config.dat"; }
};

// All eleven settings as one readable line (the record is checked byte for byte below).
std::string All(const Settings& s) { return SettingsRecord(s); }

// Pins down both the path the code computes for the record and the exact bytes written for the
// defaults.
TEST_F(SettingsFileTest, DefaultsAreWrittenAsTheExactRecord) {
  EXPECT_EQ(SettingsPath(p), Path());
  WriteSettings(p);
  EXPECT_EQ(ReadFile(Path()), DefaultRecord);
}

// With the system folder gone, WriteSettings has to create it before the record can be written.
TEST_F(SettingsFileTest, MissingSystemFolderIsCreated) {
  fs::remove_all(F.Dir.Path() / "system");
  WriteSettings(p);
  EXPECT_EQ(ReadFile(Path()), DefaultRecord);
}

// Covers key codes that are negative, above 255 and at the int16 limits, plus a non-ASCII game
// name holding a slash and a comma; the comma survives because the name is written inside quotes.
TEST_F(SettingsFileTest, AllElevenSettingsSurviveTheRoundTrip) {
  Settings s;
  s.SoundOn = false;
  s.BgmOn = false;
  s.KeyJump = 90;
  s.KeySpare = -5;
  s.KeyLeft = 1000;  // outside 0-255: kept as read, never reads pressed
  s.KeyRight = 0;
  s.KeyDown = 255;
  s.KeyUp = -32768;
  s.KeyPause = 32767;
  s.KeySave = 7;
  s.DefaultGame = "ゲーム/my game, 2.agm";
  p.Config = s;
  WriteSettings(p);
  EXPECT_EQ(ReadFile(Path()),
            "#FALSE#,#FALSE#,90,-5,1000,0,255,-32768,32767,7,\"ゲーム/my game, 2.agm\"\r\n");

  // Resetting to defaults first means a match can only come from the file, not from values left in
  // memory.
  p.Config = Settings{};
  EXPECT_TRUE(ReadSettings(p));
  // Comparing the SettingsRecord text checks all eleven fields in one expectation and prints them
  // readably on failure.
  EXPECT_EQ(All(p.Config), All(s));
}

// Each case writes the given file (or none), reads it into defaults, then checks ReadSettings'
// result and every field against the defaults changed by expect.
TEST_F(SettingsFileTest, ReadingFollowsTheFieldRules) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    bool opened;
    std::function<void(Settings&)> expect;  // changes from the defaults
  };
  const Case cases[] = {
      {"no file", std::nullopt, false, [](Settings&) {}},
      {"empty file", "", true, [](Settings&) {}},
      {"one field", "#FALSE#", true, [](Settings& s) { s.SoundOn = false; }},
      {"three fields", "#FALSE#,#FALSE#,65\r\n", true,
       [](Settings& s) {
         s.SoundOn = false;
         s.BgmOn = false;
         s.KeyJump = 65;
       }},
      {"line ends separate fields too", "#TRUE#\r\n#FALSE#\n65\r66,67", true,
       [](Settings& s) {
         // SoundOn stays true from the first field, and CR, LF and CRLF each end a field, so 65,
         // 66 and 67 land on Jump, Spare and Left.
         s.BgmOn = false;
         s.KeyJump = 65;
         s.KeySpare = 66;
         s.KeyLeft = 67;
       }},
      {"blanks before fields", "  #FALSE#,\t #TRUE#,   65 ,66", true,
       [](Settings& s) {
         s.SoundOn = false;
         s.KeyJump = 65;
         s.KeySpare = 66;
       }},
      {"quoted game with a comma, then more fields ignored",
       "#TRUE#,#TRUE#,1,2,3,4,5,6,7,8,  \"a,b.agm\",99,\"x\"\r\nmore\r\n", true,
       [](Settings& s) {
         // Blanks before the opening quote are skipped, the comma inside the quotes stays in the
         // name, and the fields and line after the game are ignored.
         s.KeyJump = 1, s.KeySpare = 2, s.KeyLeft = 3, s.KeyRight = 4;
         s.KeyDown = 5, s.KeyUp = 6, s.KeyPause = 7, s.KeySave = 8;
         s.DefaultGame = "a,b.agm";
       }},
      {"game without quotes", "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,game.agm", true,
       [](Settings& s) { s.DefaultGame = "game.agm"; }},
      {"game with no closing quote", "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"game.agm", true,
       [](Settings& s) { s.DefaultGame = "game.agm"; }},
      {"invalid fields keep their defaults and reading goes on",
       "maybe,#FALSE#,abc,70000,-40000,12x,,+5,3.5,83,\"g.agm\"", true,
       [](Settings& s) {
         // Every other field is invalid and keeps its default: maybe, abc, 12x, an empty field, +5
         // and 3.5, and 70000 and -40000, which fall outside the int16 range. Each still uses up
         // its position, so 83 lands on KeySave.
         s.BgmOn = false;
         s.KeySave = 83;
         s.DefaultGame = "g.agm";
       }},
      {"booleans must be spelt exactly", "#false#,0,", true, [](Settings&) {}},
      {"a game holding a double quote cannot be written back: not valid",
       "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,my\"game.agm\"\n", true, [](Settings&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's file, so that the no-file case really finds none.
    fs::remove(Path());
    if (c.file) WriteFile(Path(), *c.file);
    p.Config = Settings{};
    Settings expected;
    c.expect(expected);
    EXPECT_EQ(ReadSettings(p), c.opened);
    EXPECT_EQ(All(p.Config), All(expected));
  }
}

// Any text that reads successfully, once written and read again, must give the same settings,
// including unclosed quotes, line ends inside a quoted name, blanks inside the quotes and text
// after the closing quote.
TEST_F(SettingsFileTest, WhateverIsReadIsWrittenAndReadBackTheSame) {
  const char* texts[] = {
      "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\xde\x1c}R\xe3\x83\xbc.agm\"\n",
      "#FALSE#,#TRUE#,1,2,3,4,5,6,7,8,\"two\r\nlines, one name",
      "#FALSE#,#FALSE#,-0,0099,-32768,32767,1,2,3,4,  \"  blanks kept  \"junk",
      "#TRUE#,#FALSE#,1,2,3,4,5,6,7,8,  plain name\t ,more",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    WriteFile(Path(), text);
    p.Config = Settings{};
    ASSERT_TRUE(ReadSettings(p));
    const Settings read = p.Config;
    WriteSettings(p);
    p.Config = Settings{};
    // Both fields are set away from what was read, so the second read must overwrite them from the
    // file for the comparison to pass.
    p.Config.SoundOn = !read.SoundOn;
    p.Config.DefaultGame = "other.agm";
    ASSERT_TRUE(ReadSettings(p));
    EXPECT_EQ(All(p.Config), All(read));
  }
}

// The record cannot be written in two ways: a plain file stands where the system folder belongs,
// or the program folder does not exist. WriteSettings must neither throw nor create the missing
// folders.
TEST_F(SettingsFileTest, WriteFailuresAreSilent) {
  fs::remove_all(F.Dir.Path() / "system");
  WriteFile((F.Dir.Path() / "system").string(), "a file where the folder should be");
  EXPECT_NO_THROW(WriteSettings(p));
  p.Shell.ProgramDir = F.Dir.Str() + "/no/such/folder";
  EXPECT_NO_THROW(WriteSettings(p));
  EXPECT_FALSE(fs::exists(p.Shell.ProgramDir));
}

// Switches the sound off during the run, then asks the window to close.
class SoundOffThenClose : public FrameObserver {
 public:
  explicit SoundOffThenClose(HeadlessPlatform& sys) : sys_(sys) {}
  // Changes only SoundOn, on pass 2, then asks for a close on pass 4, so the record written at
  // shutdown differs from the defaults in one field.
  void BeforePass(Program& p, int64_t pass) override {
    if (pass == 2) p.Config.SoundOn = false;
    if (pass == 4) sys_.RequestClose();
  }
  void AfterPass(Program&, int64_t) override {}

 private:
  HeadlessPlatform& sys_;
};

// Three runs in one folder: a run that shuts down writes the record, the next start reads it, and
// a run that ends at its pass limit leaves the file untouched.
TEST(SettingsAcrossRuns, WrittenAtShutdownAndReadAtTheNextStart) {
  TempDir dir;
  const std::string path = dir.Str() + "/system/config.dat";
  {
    HeadlessPlatform sys;
    Program p(sys);
    p.Shell.ProgramDir = dir.Str();
    SoundOffThenClose observer(sys);
    RunOptions options;
    options.MaxPasses = 100;
    options.Observer = &observer;
    ASSERT_EQ(Main(p, options), RunEnd::ShutDown);
    // After shutdown, no file ending in .tmp may remain beside the record.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
  EXPECT_EQ(ReadFile(path), "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n");
  {
    HeadlessPlatform sys;
    Program p(sys);
    p.Shell.ProgramDir = dir.Str();
    RunOptions options;
    options.MaxPasses = 1;
    // One pass is enough to show that start-up has read the record written by the first run.
    ASSERT_EQ(Main(p, options), RunEnd::PassLimit);
    EXPECT_FALSE(p.Config.SoundOn);
    EXPECT_TRUE(p.Config.BgmOn);
  }
  // A run that ends without the shutdown writes nothing.
  WriteFile(path, "#TRUE#");
  {
    HeadlessPlatform sys;
    Program p(sys);
    p.Shell.ProgramDir = dir.Str();
    RunOptions options;
    options.MaxPasses = 3;
    ASSERT_EQ(Main(p, options), RunEnd::PassLimit);
  }
  EXPECT_EQ(ReadFile(path), "#TRUE#");
}

// The default game named in the record is looked for in the system folder, so the fixture game and
// its art are copied there. A named game gives GameLoaded 1, FrameCount 100 and its title; an
// empty name loads nothing. Neither case shows a message.
TEST(SettingsAcrossRuns, TheDefaultGameIsLoadedFromTheSystemFolder) {
  struct Case {
    const char* record;
    bool loaded;
  };
  const Case cases[] = {
      {"#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"menu0.agm\"\r\n", true},
      {"#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    HeadlessFixture f;
    const fs::path system = f.Dir.Path() / "system";
    fs::create_directories(system / "art");
    fs::copy_file(SourcePath("tests/fixtures/games/menu0.agm"), system / "menu0.agm");
    fs::copy_file(SourcePath("tests/fixtures/games/art/sheet.png"), system / "art" / "sheet.png");
    WriteFile((system / "config.dat").string(), c.record);
    ASSERT_TRUE(StartUp(*f.P, RunOptions{}));
    EXPECT_EQ(f.P->Shell.GameLoaded, c.loaded ? 1 : 0);
    EXPECT_EQ(f.P->Shell.FrameCount, c.loaded ? 100 : 0);
    EXPECT_EQ(f.P->Game.GameTitle, c.loaded ? "Fixture" : "");
    EXPECT_TRUE(f.Sys.Messages.empty());
  }
}

// The file has only three fields, with a blank before the second. The trace's first row shows both
// flags off, and the shutdown caused by the script's close on pass 3 writes all eleven fields,
// with defaults after KeyJump 65.
TEST(SettingsAcrossRuns, TheRunnerReadsAShortFileAndWritesTheWholeRecordOnClose) {
  TempDir dir;
  const std::string path = dir.Str() + "/system/config.dat";
  WriteFile(path, "#FALSE#, #FALSE#,65");
  WriteFile(dir.Str() + "/script.txt", "3 close\n");
  SimOptions options;
  options.ProgramDir = dir.Str();
  options.InputFile = dir.Str() + "/script.txt";
  options.TraceFile = dir.Str() + "/trace.jsonl";
  options.Frames = 50;
  std::string error;
  ASSERT_EQ(RunSim(options, error), 0) << error;
  const std::vector<TraceRow> trace = ReadTrace(options.TraceFile);
  ASSERT_FALSE(trace.empty());
  EXPECT_FALSE(trace[0].Flag("SoundOn"));
  EXPECT_FALSE(trace[0].Flag("BgmOn"));
  EXPECT_EQ(ReadFile(path), "#FALSE#,#FALSE#,65,88,37,39,40,38,81,82,\"\"\r\n");
}

}  // namespace
}  // namespace hop::test
