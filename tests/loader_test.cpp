// The loader on the headless program: paths, failures that leave the loaded
// game whole, sounds, music lookup, and the dialog.
#include "game/loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/main_loop.h"
#include "test_support.h"

namespace hop {
namespace {

namespace fs = std::filesystem;
using test::HeadlessFixture;
using test::SourcePath;
using test::TempDir;
using test::WriteFile;

std::string Fixture(const std::string& name) { return SourcePath("tests/fixtures/games/" + name); }
std::string FixtureDir() { return SourcePath("tests/fixtures/games/"); }

std::vector<std::string> Commands(const HeadlessPlatform& sys, size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < sys.MediaLog.size(); ++i) out.push_back(sys.MediaLog[i].Command);
  return out;
}

// A game of `cols` x `rows` cells whose map rows come from `row(r)`, with the
// fixtures' tile sheet copied beside it.
std::string WriteGame(const TempDir& dir, const std::string& name, int rows, int cols,
                      const std::function<std::string(int)>& row) {
  fs::create_directories(dir.Path() / "art");
  fs::copy_file(Fixture("art/sheet.png"), dir.Path() / "art" / "sheet.png",
                fs::copy_options::overwrite_existing);
  std::string text = "\"Big\",\"\",\"art\\sheet.png\"\r\n1000,6," + std::to_string(rows) + "," +
                     std::to_string(cols) + "\r\n\"j.wav\",\"e.wav\",\"c.wav\",\"o.wav\",\"\"\r\n";
  for (int r = 0; r < rows; ++r) text += row(r) + "\r\n";
  std::string path = dir.Str() + "/" + name;
  WriteFile(path, text);
  return path;
}

std::string Repeat(const std::string& pair, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += pair;
  return s;
}

// What a loaded game consists of, to see that a failed load touched nothing.
struct Snapshot {
  std::string Title, Caption;
  std::vector<int16_t> Map;
  std::vector<int16_t> SheetCells;
  std::vector<Colour> Sheet, Strip;
  std::array<Colour, 7> Palette;
  int16_t BouncerLast, WalkerLast, StartX, StartY, GameLoaded, MenuStyle;
  size_t MediaCommands;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const Program& p, const HeadlessPlatform& sys) {
  return {p.Game.GameTitle,        sys.Caption,         *p.Game.Map,
          p.Gfx.Level->SheetCells, p.Gfx.TileSheet->Px, p.Gfx.BackdropStrip->Px,
          p.Gfx.Palette,           p.Foes.BouncerLast,  p.Foes.WalkerLast,
          p.Game.StartX,           p.Game.StartY,       p.Shell.GameLoaded,
          p.Game.MenuStyle,        sys.MediaLog.size()};
}

TEST(Loader, LoadsTheSampleGame) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Shell.GameLoaded = 0;
  p.Shell.MenuCursor = 3;
  LoadGame(p, SourcePath("games/sample/sample.agm"));
  ASSERT_TRUE(f.Sys.Messages.empty()) << f.Sys.Messages[0].Text;
  EXPECT_EQ(p.Shell.GameLoaded, 1);
  EXPECT_EQ(p.Shell.MenuCursor, 0);
  EXPECT_EQ(f.Sys.Caption, "Hopscape Sample");
  EXPECT_EQ(p.Game.GameDir, SourcePath("games/sample/"));
  EXPECT_EQ(p.Game.MenuStyle, 1);
  EXPECT_EQ(p.Gfx.Level->OuterW, (p.Game.MapLastCol + 1) * 32 + 4);
  EXPECT_EQ(p.Gfx.Level->OuterH, (p.Game.MapLastRow + 1) * 32 + 4);
  EXPECT_GE(p.Foes.WalkerLast, 1);
  EXPECT_GE(p.Foes.BouncerLast, 1);
  EXPECT_EQ(p.Gfx.FillColour, p.Gfx.Palette[CursorColour]);
  EXPECT_NE(p.Gfx.Palette, DefaultPalette);
  // The sample's art: at least 448 x 288 for the menu pictures, every decor
  // code its map uses inside the sheet.
  EXPECT_GE(p.Gfx.TileSheet->W, 448);
  EXPECT_GE(p.Gfx.TileSheet->H, 288);
  for (int16_t code : *p.Game.Map) EXPECT_LE(32 * (code + 6), p.Gfx.TileSheet->W) << code;
  // The player starts inside the margins play keeps.
  EXPECT_GE(p.Game.StartX, 96);
  EXPECT_LE(p.Game.StartX, 32 * (p.Game.MapLastCol - 3));
  EXPECT_GE(p.Game.StartY, 96);
  EXPECT_LE(p.Game.StartY, 32 * (p.Game.MapLastRow - 3));
  const std::string dir = p.Game.GameDir;
  std::vector<std::string> expected = {
      "open \"" + dir + "jump.wav\" alias SFX_Jump",
      "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
      "open \"" + dir + "clear.wav\" alias SFX_Clear",
      "open \"" + dir + "over.wav\" alias SFX_GameOver",
      "open \"" + dir + "select.wav\" alias SFX_Select",
      "open \"" + dir + "accept.wav\" alias SFX_Accept",
  };
  if (fs::exists(dir + "bgm.mid")) expected.push_back("open \"" + dir + "bgm.mid\" alias BGM_Game");
  EXPECT_EQ(Commands(f.Sys), expected);
}

TEST(Loader, FixtureVariants) {
  struct Case {
    const char* file;
    int16_t menuStyle;
    std::array<Colour, 7> palette;
    int16_t runSpeed;
    bool menuSounds;
  };
  const std::array<Colour, 7> custom = {Rgb(10, 20, 30),    Rgb(40, 50, 60),    Rgb(70, 80, 90),
                                        Rgb(100, 110, 120), Rgb(130, 140, 150), Rgb(160, 170, 180),
                                        Rgb(190, 200, 210)};
  const Case cases[] = {
      {"menu0.agm", 0, DefaultPalette, 4, false},
      {"menu1.agm", 1, DefaultPalette, 4, true},
      {"menu2.agm", 2, custom, 3, true},
      {"palette.agm", 0, custom, 5, true},
      {"lf.agm", 0, custom, 5, true},
      {"sjis_title.agm", 0, DefaultPalette, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HeadlessFixture f;
    Program& p = *f.P;
    // A game with its own look first: the next load must not inherit it.
    LoadGame(p, Fixture("palette.agm"));
    size_t before = f.Sys.MediaLog.size();
    LoadGame(p, Fixture(c.file));
    ASSERT_TRUE(f.Sys.Messages.empty()) << f.Sys.Messages[0].Text;
    EXPECT_EQ(p.Game.MenuStyle, c.menuStyle);
    EXPECT_EQ(p.Gfx.Palette, c.palette);
    EXPECT_EQ(p.Gfx.FillColour, c.palette[CursorColour]);
    EXPECT_EQ(p.Game.MaxRunSpeed, c.runSpeed);
    EXPECT_EQ(p.Game.StartX, 5 * 32);
    EXPECT_EQ(p.Game.StartY, 3 * 32);
    EXPECT_EQ(p.Foes.BouncerLast, 0);
    EXPECT_EQ(p.Foes.BouncerHomeX[0], 3 * 32);
    EXPECT_EQ(p.Foes.WalkerLast, 0);
    EXPECT_EQ(p.Foes.WalkerHomeY[0], 5.0f * 32);
    EXPECT_EQ(p.Gfx.Level->SheetCells[5 * 8 + 1], 15);  // decor 10
    EXPECT_EQ(p.Gfx.Level->SheetCells[5 * 8 + 6], 14);  // goal
    std::vector<std::string> cmds = Commands(f.Sys, before);
    ASSERT_GE(cmds.size(), 13u);
    EXPECT_EQ(cmds[0], "close SFX_Jump");
    EXPECT_EQ(cmds[8], "close SFX_SystemMenuAccept");
    EXPECT_EQ(cmds.size(), c.menuSounds ? 15u : 13u);
  }
  HeadlessFixture f;
  LoadGame(*f.P, Fixture("menu2.agm"));
  const SkinPiece& last = f.P->Game.SkinPieces[16];
  EXPECT_EQ(last.SrcX, 160);
  EXPECT_EQ(last.SrcY, 80);
  EXPECT_EQ(last.Height, 46);
}

TEST(Loader, FailuresChangeNothing) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> game;
    int number;
    const char* phrase;
  };
  auto fixture = [](const char* file) { return [file](const TempDir&) { return Fixture(file); }; };
  auto room = [](int rows, int cols, int specialRow, const std::string& special) {
    return [=](const TempDir& d) {
      return WriteGame(d, "g.agm", rows, cols,
                       [&](int r) { return r == specialRow ? special : Repeat("00", cols); });
    };
  };
  // A game whose tile sheet is only a PNG header claiming 30000 x 30000 pixels.
  auto hugeSheet = [room](const TempDir& d) {
    std::string path = room(1, 1, -1, "")(d);
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x75\x30\0\0\x75\x30", 24) +
                      std::string("\x08\x02\0\0\0\0\0\0\0", 9);
    WriteFile(d.Str() + "/art/sheet.png", png);
    return path;
  };
  // A sparse file: large on paper, nothing on disk.
  auto hugeGame = [room](const TempDir& d) {
    std::string path = room(1, 1, -1, "")(d);
    fs::resize_file(path, (std::uintmax_t{64} << 20) + 1);
    return path;
  };
  const std::vector<Case> cases = {
      {"header ends", fixture("broken_header_ends.agm"), 62, "broken_header_ends.agm, line 3"},
      {"map ends", fixture("broken_map_ends.agm"), 62, "map row 6 of 8"},
      {"extended section ends", fixture("broken_extended_ends.agm"), 62, "blue of colour 1"},
      {"16-bit item out of range", fixture("broken_time_overflow.agm"), 6, "time limit"},
      {"colour out of range", fixture("broken_colour_range.agm"), 6, "is 256"},
      {"row count 0", fixture("broken_rows_zero.agm"), 9, "row count is 0"},
      {"column count 0", fixture("broken_cols_zero.agm"), 9, "column count is 0"},
      {"number item holding text", fixture("broken_not_a_number.agm"), 13, "\"fast\""},
      {"tile sheet missing", fixture("broken_sheet_missing.agm"), 53, "art/nosuch.png"},
      {"tile sheet not a picture", fixture("broken_sheet_not_picture.agm"), 481, "not a picture"},
      {"tile sheet claiming 30000 x 30000 pixels", hugeSheet, 7,
       "art/sheet.png (header item 3 of g.agm) is 30000 x 30000 pixels"},
      {"game file over 64 MiB", hugeGame, 7,
       "is 67108865 bytes; a game file may have at most 64 MiB"},
      {"1024 columns", room(1, 1024, -1, ""), 6, "1024 columns"},
      {"51 bouncer starts", room(2, 60, 1, Repeat("04", 51)), 9,
       "the 51st is at map row 1, column 50"},
      {"101 walker starts", room(2, 110, 1, Repeat("05", 101)), 9, "the 101st"},
      {"player start in row 1024", room(1025, 1, 1024, "01"), 6, "below row 1023"},
      {"bouncer start in row 1024", room(1025, 1, 1024, "04"), 6, "line 1028"},
      {"missing game file", [](const TempDir& d) { return d.Str() + "/nosuch.agm"; }, 53,
       "does not exist"},
      {"missing folder", [](const TempDir& d) { return d.Str() + "/nodir/g.agm"; }, 76, "nodir"},
      {"a folder instead of a file", [](const TempDir& d) { return d.Str() + "/art/"; }, 75,
       "not a game file"},
      {"no separator but the last character", [](const TempDir&) { return "/"; }, 5, "\"/\""},
      {"lone double quote", [](const TempDir&) { return "\""; }, 5, "names no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessFixture f;
    Program& p = *f.P;
    LoadGame(p, Fixture("palette.agm"));
    ASSERT_EQ(p.Shell.GameLoaded, 1);
    TempDir dir;
    fs::create_directories(dir.Path() / "art");
    const std::string path = c.game(dir);
    const Snapshot before = Take(p, f.Sys);
    LoadGame(p, path);
    ASSERT_EQ(f.Sys.Messages.size(), 1u);
    const LoggedMessage& m = f.Sys.Messages[0];
    EXPECT_EQ(m.Icon, MessageIcon::Warning);
    EXPECT_EQ(m.Title, "エラー");
    EXPECT_EQ(m.Text.rfind(std::to_string(c.number) + " ： ", 0), 0u) << m.Text;
    EXPECT_NE(m.Text.find(c.phrase), std::string::npos) << m.Text;
    EXPECT_TRUE(Take(p, f.Sys) == before);
  }
}

TEST(Loader, LimitsThatStillLoad) {
  struct Case {
    const char* name;
    int rows, cols;
    std::function<std::string(int)> row;
    std::function<void(const Program&)> check;
  };
  const std::vector<Case> cases = {
      {"1023 columns", 1, 1023, [](int) { return Repeat("02", 1023); },
       [](const Program& p) { EXPECT_EQ(p.Gfx.Level->OuterW, 32740); }},
      {"50 bouncers and 100 walkers", 2, 100,
       [](int r) { return r == 0 ? Repeat("04", 50) : Repeat("05", 100); },
       [](const Program& p) {
         EXPECT_EQ(p.Foes.BouncerLast, 49);
         EXPECT_EQ(p.Foes.WalkerLast, 99);
         EXPECT_EQ(p.Foes.BouncerHomeX[49], 49 * 32);
         EXPECT_EQ(p.Foes.WalkerHomeX[99], 99.0f * 32);
         EXPECT_EQ(p.Foes.WalkerHomeY[99], 32.0f);
       }},
      {"walker start below row 1023", 1030, 1, [](int r) { return r == 1029 ? "05" : "00"; },
       [](const Program& p) {
         EXPECT_EQ(p.Foes.WalkerLast, 0);
         EXPECT_EQ(p.Foes.WalkerHomeY[0], 1029.0f * 32);
         EXPECT_EQ(p.Gfx.Level->OuterH, 1030 * 32 + 4);
       }},
      {"two start cells: the last in reading order", 3, 4,
       [](int r) { return r == 1   ? "00000001"
                          : r == 2 ? "01000000"
                                   : "00010000"; },
       [](const Program& p) {
         EXPECT_EQ(p.Game.StartX, 0);
         EXPECT_EQ(p.Game.StartY, 64);
       }},
      {"all Empty", 2, 2, [](int) { return "0000"; },
       [](const Program& p) {
         EXPECT_EQ(p.Foes.BouncerLast, -1);
         EXPECT_EQ(p.Foes.WalkerLast, -1);
         EXPECT_EQ(p.Gfx.Level->SheetCells, (std::vector<int16_t>{11, 11, 11, 11}));
       }},
      {"sheet cells of every kind", 1, 9, [](int) { return "000102030405060799"; },
       [](const Program& p) {
         EXPECT_EQ(p.Gfx.Level->SheetCells,
                   (std::vector<int16_t>{11, 11, 12, 13, 11, 11, 14, 12, 104}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessFixture f;
    TempDir dir;
    LoadGame(*f.P, WriteGame(dir, "g.agm", c.rows, c.cols, c.row));
    ASSERT_TRUE(f.Sys.Messages.empty()) << f.Sys.Messages[0].Text;
    c.check(*f.P);
  }
}

// One list of enemies in the map's reading order, walkers listed before
// bouncers; a level placed over a larger one keeps none of its enemies.
TEST(Loader, EnemiesListedWalkersFirstEachKindInMapOrder) {
  HeadlessFixture f;
  Program& p = *f.P;
  PlaceLevel(p, std::vector<int16_t>(12, BouncerStart), 6);
  p.Foes.BouncerX[5] = 77;  // a moved bouncer of the level before
  // Row 0: W B W; row 1: B . B
  PlaceLevel(p, {WalkerStart, BouncerStart, WalkerStart, BouncerStart, Empty, BouncerStart}, 3);
  const Enemies& e = p.Foes;
  std::vector<std::pair<EnemyKind, int>> listed;
  std::vector<std::pair<int, int>> at;
  for (const EnemyId id : e.All()) {
    listed.emplace_back(id.Kind, id.Index);
    at.emplace_back(
        id.Kind == EnemyKind::Walker ? e.WalkerHomeX[id.Index] : e.BouncerHomeX[id.Index],
        id.Kind == EnemyKind::Walker ? e.WalkerHomeY[id.Index] : e.BouncerHomeY[id.Index]);
    EXPECT_TRUE(e.Active(id));
  }
  using K = EnemyKind;
  EXPECT_EQ(
      listed,
      (std::vector<std::pair<K, int>>{
          {K::Walker, 0}, {K::Walker, 1}, {K::Bouncer, 0}, {K::Bouncer, 1}, {K::Bouncer, 2}}));
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{0, 0}, {64, 0}, {32, 0}, {0, 32}, {64, 32}}));
  for (size_t i = 3; i < BouncerCapacity; ++i) {
    EXPECT_EQ(e.BouncerAlive[i], 0) << i;
    EXPECT_EQ(e.BouncerHomeX[i], 0) << i;
  }
  EXPECT_EQ(e.BouncerX[5], 77) << "positions wait for the round's start";
}

// Changes the current folder for one test and restores it.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(Loader, CommandLinePaths) {
  struct Case {
    const char* name;
    std::function<std::string()> commandLine;
    bool loads;
  };
  const std::string game = Fixture("menu0.agm");
  const std::vector<Case> cases = {
      {"plain path", [&] { return game; }, true},
      {"in double quotes", [&] { return "\"" + game + "\""; }, true},
      // The last character goes whatever it is.
      {"opening quote only", [&] { return "\"" + game + "x"; }, true},
      {"relative path in the current folder", [] { return std::string("menu0.agm"); }, true},
      {"relative path with a folder", [] { return std::string("./art/../menu0.agm"); }, true},
      {"relative folder only", [] { return std::string("art/"); }, false},
      {"missing file", [] { return std::string("nosuch.agm"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessFixture f;
    f.Sys.SetSingleInstanceLock(false);
    InFolder here(FixtureDir());
    RunOptions run;
    run.CommandLine = c.commandLine();
    ASSERT_TRUE(StartUp(*f.P, run));
    EXPECT_EQ(f.P->Shell.GameLoaded, c.loads ? 1 : 0);
    EXPECT_EQ(f.Sys.Messages.size(), c.loads ? 0u : 1u);
    if (c.loads) {
      EXPECT_EQ(f.Sys.Caption, "Fixture");
      EXPECT_TRUE(fs::equivalent(f.P->Game.GameDir, FixtureDir()));
    }
  }
}

// Windows' paths separate folders with "\" as well as "/"; elsewhere "\" is
// part of a name.
TEST(Loader, GamePathSplitsAtItsLastSeparator) {
  struct Case {
    const char* path;
    bool windows;
    std::optional<GamePathParts> parts;
  };
  using P = GamePathParts;
  const std::vector<Case> cases = {
      {"/games/sample/sample.agm", false, P{"/games/sample/sample.agm", "/games/sample/"}},
      {"/games/sample/sample.agm", true, P{"/games/sample/sample.agm", "/games/sample/"}},
      {"C:/games/sample/sample.agm", true, P{"C:/games/sample/sample.agm", "C:/games/sample/"}},
      {"C:\\games\\sample\\sample.agm", true, P{"C:/games/sample/sample.agm", "C:/games/sample/"}},
      {"C:\\games/sample\\sample.agm", true, P{"C:/games/sample/sample.agm", "C:/games/sample/"}},
      {"\\\\server\\share\\g.agm", true, P{"//server/share/g.agm", "//server/share/"}},
      {"C:\\g.agm", true, P{"C:/g.agm", "C:/"}},
      {"C:\\games\\sample\\sample.agm", false, std::nullopt},
      {"/home/u/odd\\name.agm", false, P{"/home/u/odd\\name.agm", "/home/u/"}},
      {"/home/u/odd\\name.agm", true, P{"/home/u/odd/name.agm", "/home/u/odd/"}},
      // The final character never counts as a separator.
      {"/games/sample/", false, P{"/games/sample/", "/games/"}},
      {"C:\\games\\", true, P{"C:/games/", "C:/"}},
      {"x\\", true, std::nullopt},
      {"x/", false, std::nullopt},
      {"/", false, std::nullopt},
      {"\\", true, std::nullopt},
      {"sample.agm", true, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.windows ? " (Windows)" : " (POSIX)"));
    const std::optional<GamePathParts> got = SplitGamePath(c.path, c.windows);
    ASSERT_EQ(got.has_value(), c.parts.has_value());
    if (got) {
      EXPECT_EQ(got->Path, c.parts->Path);
      EXPECT_EQ(got->Folder, c.parts->Folder);
    }
  }
}

TEST(Loader, SoundNamesResolveAgainstTheGameFolder) {
  HeadlessFixture f;
  TempDir dir;
  fs::create_directories(dir.Path() / "art");
  fs::copy_file(Fixture("art/sheet.png"), dir.Path() / "art" / "sheet.png");
  WriteFile(dir.Str() + "/g.agm",
            "\"S\",\"\",\"art\\sheet.png\",1,1,1,1,\"sfx\\jump.wav\",\"/abs/stomp.wav\",\"\","
            "\"over.wav\",\"\"\r\n01\r\n16\r\n0,0\r\n");
  LoadGame(*f.P, dir.Str() + "/g.agm");
  ASSERT_TRUE(f.Sys.Messages.empty());
  const std::string d = dir.Str() + "/";
  EXPECT_EQ(Commands(f.Sys), (std::vector<std::string>{
                                 "open \"" + d + "sfx/jump.wav\" alias SFX_Jump",
                                 "open \"/abs/stomp.wav\" alias SFX_Enemy",
                                 "open \"\" alias SFX_Clear",
                                 "open \"" + d + "over.wav\" alias SFX_GameOver",
                                 // CustomLook 0: no menu sounds of its own, still opened by name
                                 "open \"\" alias SFX_Select",
                                 "open \"\" alias SFX_Accept",
                             }));
}

TEST(Loader, MusicOnlyWithTheExactNameInTheGameFolder) {
  struct Case {
    const char* name;
    const char* bgmItem;  // as the game file names it
    const char* onDisk;   // file created beside the game, or ""
    bool plays;
  };
  const Case cases[] = {
      {"exact name", "song.mid", "song.mid", true},
      {"letter case differs", "Song.mid", "song.mid", false},
      {"missing file", "song.mid", "", false},
      {"empty name", "", "song.mid", false},
      {"folder part", "sub\\song.mid", "sub/song.mid", false},
      {"wildcard", "*.mid", "song.mid", false},
      {"a folder of that name", "song.mid", "song.mid/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessFixture f;
    TempDir dir;
    fs::create_directories(dir.Path() / "art");
    fs::copy_file(Fixture("art/sheet.png"), dir.Path() / "art" / "sheet.png");
    std::string disk = c.onDisk;
    if (!disk.empty() && disk.back() == '/') {
      fs::create_directories(dir.Path() / disk);
    } else if (!disk.empty()) {
      WriteFile(dir.Str() + "/" + disk, "MThd");
    }
    WriteFile(dir.Str() + "/g.agm",
              std::string("\"M\",\"\",\"art\\sheet.png\",1,1,1,1,\"\",\"\",\"\",\"\",\"") +
                  c.bgmItem + "\"\r\n01\r\n");
    LoadGame(*f.P, dir.Str() + "/g.agm");
    ASSERT_TRUE(f.Sys.Messages.empty());
    std::vector<std::string> cmds = Commands(f.Sys);
    bool opened =
        !cmds.empty() && cmds.back() == "open \"" + dir.Str() + "/song.mid\" alias BGM_Game";
    EXPECT_EQ(opened, c.plays);
    EXPECT_EQ(cmds.size(), c.plays ? 5u : 4u);
  }
}

TEST(Loader, SameFileTwiceGivesTheSameGame) {
  HeadlessFixture f;
  Program& p = *f.P;
  LoadGame(p, Fixture("menu2.agm"));
  const Snapshot first = Take(p, f.Sys);
  const std::vector<std::string> firstOpens = Commands(f.Sys);
  p.Shell.MenuCursor = 4;
  LoadGame(p, Fixture("menu2.agm"));
  ASSERT_TRUE(f.Sys.Messages.empty());
  std::vector<std::string> again = Commands(f.Sys, firstOpens.size());
  ASSERT_EQ(again.size(), 9 + firstOpens.size());
  EXPECT_EQ(again[0], "close SFX_Jump");
  EXPECT_EQ(std::vector<std::string>(again.begin() + 9, again.end()), firstOpens);
  Snapshot second = Take(p, f.Sys);
  second.MediaCommands = first.MediaCommands;
  EXPECT_TRUE(second == first);
  EXPECT_EQ(p.Shell.MenuCursor, 0);
}

TEST(Loader, DialogChoosesCancelsOrIsUnavailable) {
  HeadlessFixture f;
  Program& p = *f.P;
  f.Sys.QueueDialogAnswer(Fixture("menu0.agm"));
  f.Sys.QueueDialogAnswer("cancel");
  LoadGame(p, "");
  ASSERT_EQ(f.Sys.DialogRequests, (std::vector<std::string>{p.Shell.ProgramDir}));
  ASSERT_EQ(p.Shell.GameLoaded, 1);
  const Snapshot loaded = Take(p, f.Sys);
  LoadGame(p, "");  // cancelled
  EXPECT_EQ(f.Sys.DialogRequests.size(), 2u);
  EXPECT_TRUE(Take(p, f.Sys) == loaded);
  EXPECT_TRUE(f.Sys.Messages.empty());
}

TEST(Loader, WalkAnimPeriodBelowOneAndNoStartCell) {
  HeadlessFixture f;
  Program& p = *f.P;
  LoadGame(p, Fixture("menu0.agm"));
  ASSERT_EQ(p.Game.StartX, 160);
  TempDir dir;
  std::string path = WriteGame(dir, "g.agm", 1, 2, [](int) { return "0202"; });
  std::string text = test::ReadFile(path);
  text.replace(text.find("1000,6,"), 7, "1000,0,");
  WriteFile(path, text);
  LoadGame(p, path);
  ASSERT_TRUE(f.Sys.Messages.empty());
  EXPECT_EQ(p.Game.WalkAnimPeriod, 0);
  EXPECT_EQ(p.Game.StartX, 0);  // no start cell: the level's corner, not the last game's start
  EXPECT_EQ(p.Game.StartY, 0);
}

}  // namespace
}  // namespace hop
