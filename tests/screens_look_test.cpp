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
  r.LoadGame(0);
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

const LookCase kLooks[] = {
    {"title_sample_style0", [](ScreenRig& r) { LoadSample(r, "0"); }, 1},
    {"title_sample_style1", [](ScreenRig& r) { LoadSample(r, "1"); }, 1},
    {"options_sample_style1",
     [](ScreenRig& r) {
       LoadSample(r, "1");
       r.p.Shell.Mode = GameMode::Options;
     },
     1},
    {"title_no_game", [](ScreenRig&) {}, 1},
    {"title_style0", [](ScreenRig& r) { r.LoadGame(0); }, 1},
    {"title_style1", [](ScreenRig& r) { r.LoadGame(1); }, 1},
    {"title_style2", [](ScreenRig& r) { r.LoadGame(2); }, 1},
    {"title_style5", [](ScreenRig& r) { r.LoadGame(5); }, 1},
    {"options_text",
     [](ScreenRig& r) {
       r.LoadGame(0);
       r.p.Shell.Mode = GameMode::Options;
       r.p.Shell.MenuCursor = 1;
       r.p.Config.BgmOn = false;
     },
     1},
    {"options_style1",
     [](ScreenRig& r) {
       r.LoadGame(1);
       r.p.Shell.Mode = GameMode::Options;
     },
     1},
    {"options_skin",
     [](ScreenRig& r) {
       r.LoadGame(2);
       r.p.Shell.Mode = GameMode::Options;
       r.p.Shell.MenuCursor = 2;
       r.p.Config.SoundOn = false;
     },
     1},
    {"pause",
     [](ScreenRig& r) {
       r.LoadGame(0);
       r.p.Shell.Mode = GameMode::Paused;
     },
     1},
    {"end_clear",
     [](ScreenRig& r) {
       r.LoadGame(0);
       r.p.Shell.Mode = GameMode::ClearTriggered;
     },
     91},
    {"end_time_up", TimeUp, 61},
    {"end_miss",
     [](ScreenRig& r) {
       r.LoadGame(0);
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

}  // namespace
}  // namespace hop::test
