// What a player sees: each screen in each look, compared pixel for pixel with
// the committed pictures (HOPSCAPE_UPDATE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "game/loader.h"
#include "screens_rig.h"

namespace hop::test {
namespace {

struct LookCase {
  std::string Name;
  std::function<void(ScreenRig&)> Setup;
  int Frames;  // frames run; the picture is the last one
};

void TimeUp(ScreenRig& r) {
  r.SetUpGame(0);
  r.p.Hero.TimeLeft = -1;
  r.p.Shell.Mode = GameMode::TimeUpTriggered;
}

// The sample game, loaded by the loader, with its extended section's menu
// style replaced (it ships with style 1).
void LoadSample(ScreenRig& r, const std::string& style) {
  namespace fs = std::filesystem;
  const fs::path dir = r.F.Dir.Path() / "sample";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(SourcePath("games/sample"))) {
    fs::copy_file(entry.path(), dir / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
  std::string text = ReadFile((dir / "sample.agm").string());
  const size_t at = text.find("\n1,1");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "\n1," + style);
  WriteFile((dir / "sample.agm").string(), text);
  LoadGame(r.p, (dir / "sample.agm").string());
  ASSERT_EQ(r.p.Shell.GameLoaded, 1);
  ASSERT_EQ(r.p.Game.MenuStyle, std::stoi(style));
}

// The sample game's skin-look twin as shipped, cursor on the given row, with
// or without a save file for it.
void LoadSkinSample(ScreenRig& r, int16_t cursor, bool saved) {
  LoadGame(r.p, SourcePath("games/sample/sample_skin.agm"));
  ASSERT_EQ(r.p.Shell.GameLoaded, 1);
  ASSERT_EQ(r.p.Game.MenuStyle, 2);
  if (saved) {
    ASSERT_TRUE(r.MakeSaveFile());
  }
  r.p.Shell.MenuCursor = cursor;
}

void SkinOptions(ScreenRig& r, int16_t cursor, bool soundOn, bool bgmOn) {
  LoadSkinSample(r, cursor, false);
  r.p.Shell.Mode = GameMode::Options;
  r.p.Config.SoundOn = soundOn;
  r.p.Config.BgmOn = bgmOn;
}

const LookCase kLooks[] = {
    {"title_sample_style0", [](ScreenRig& r) { LoadSample(r, "0"); }, 1},
    {"title_sample_style1", [](ScreenRig& r) { LoadSample(r, "1"); }, 1},
    {"options_sample_style1",
     [](ScreenRig& r) {
       LoadSample(r, "1");
       r.p.Shell.Mode = GameMode::Options;
     },
     1},
    {"title_sample_skin_start", [](ScreenRig& r) { LoadSkinSample(r, 0, false); }, 1},
    {"title_sample_skin_load_unsaved", [](ScreenRig& r) { LoadSkinSample(r, 1, false); }, 1},
    {"title_sample_skin_load_saved", [](ScreenRig& r) { LoadSkinSample(r, 1, true); }, 1},
    {"title_sample_skin_option", [](ScreenRig& r) { LoadSkinSample(r, 3, false); }, 1},
    {"title_sample_skin_exit_saved", [](ScreenRig& r) { LoadSkinSample(r, 4, true); }, 1},
    {"options_sample_skin_bgm", [](ScreenRig& r) { SkinOptions(r, 1, false, true); }, 1},
    {"options_sample_skin_sound", [](ScreenRig& r) { SkinOptions(r, 0, false, false); }, 1},
    {"options_sample_skin_ok", [](ScreenRig& r) { SkinOptions(r, 2, true, false); }, 1},
    {"title_no_game", [](ScreenRig&) {}, 1},
    {"title_style0", [](ScreenRig& r) { r.SetUpGame(0); }, 1},
    {"title_style1", [](ScreenRig& r) { r.SetUpGame(1); }, 1},
    {"title_style2", [](ScreenRig& r) { r.SetUpGame(2); }, 1},
    {"title_style5", [](ScreenRig& r) { r.SetUpGame(5); }, 1},
    {"options_text",
     [](ScreenRig& r) {
       r.SetUpGame(0);
       r.p.Shell.Mode = GameMode::Options;
       r.p.Shell.MenuCursor = 1;
       r.p.Config.BgmOn = false;
     },
     1},
    {"options_style1",
     [](ScreenRig& r) {
       r.SetUpGame(1);
       r.p.Shell.Mode = GameMode::Options;
     },
     1},
    {"options_skin",
     [](ScreenRig& r) {
       r.SetUpGame(2);
       r.p.Shell.Mode = GameMode::Options;
       r.p.Shell.MenuCursor = 2;
       r.p.Config.SoundOn = false;
     },
     1},
    {"pause",
     [](ScreenRig& r) {
       r.SetUpGame(0);
       r.p.Shell.Mode = GameMode::Paused;
     },
     1},
    {"end_clear",
     [](ScreenRig& r) {
       r.SetUpGame(0);
       r.p.Shell.Mode = GameMode::ClearTriggered;
     },
     91},
    {"end_time_up", TimeUp, 61},
    {"end_miss",
     [](ScreenRig& r) {
       r.SetUpGame(0);
       r.p.Shell.MenuCursor = 2;
       r.p.Shell.Mode = GameMode::MissTriggered;
     },
     61},
};

TEST(ScreensLook, MatchesReferencePictures) {
  for (const LookCase& c : kLooks) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    c.Setup(r);
    r.Frames(c.Frames);
    EXPECT_TRUE(MatchesReference(r.p.Gfx.ScreenBuffer, "screens/" + c.Name + ".png"));
  }
}

// The pictures above show only some of the skin's pieces; every piece, drawn
// or not there, must come whole from the sheet and land whole on the screen,
// and the background must cover the screen so no backdrop shows through.
TEST(ScreensLook, SampleSkinPiecesLieOnSheetAndScreen) {
  ScreenRig r;
  LoadSkinSample(r, 0, false);
  const Surface& sheet = r.p.Gfx.TileSheet;
  const auto& pieces = r.p.Game.SkinPieces;
  for (size_t n = 0; n < pieces.size(); ++n) {
    SCOPED_TRACE(n);
    const SkinPiece& k = pieces[n];
    EXPECT_GT(k.Width, 0);
    EXPECT_GT(k.Height, 0);
    EXPECT_GE(k.SrcX, 0);
    EXPECT_GE(k.SrcY, 0);
    EXPECT_LE(k.SrcX + k.Width, sheet.W);
    EXPECT_LE(k.SrcY + k.Height, sheet.H);
    EXPECT_GE(k.DstX, 0);
    EXPECT_GE(k.DstY, 0);
    EXPECT_LE(k.DstX + k.Width, 224);
    EXPECT_LE(k.DstY + k.Height, 224);
  }
  EXPECT_EQ(pieces[0].DstX, 0);
  EXPECT_EQ(pieces[0].DstY, 0);
  EXPECT_EQ(pieces[0].Width, 224);
  EXPECT_EQ(pieces[0].Height, 224);
}

}  // namespace
}  // namespace hop::test
