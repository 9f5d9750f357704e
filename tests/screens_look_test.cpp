// What a player sees: each screen in each look, compared pixel for pixel with
// the committed pictures. HOPSCAPE_UPDATE_REFERENCE=1 rewrites the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/pictures.h"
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

const LookCase kLooks[] = {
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

std::string ReferencePath(const std::string& name) {
  return SourcePath("tests/reference/screens/" + name + ".png");
}

TEST(ScreensLook, MatchesReferencePictures) {
  const bool update = std::getenv("HOPSCAPE_UPDATE_REFERENCE") != nullptr;
  for (const LookCase& c : kLooks) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    c.Setup(r);
    r.Frames(c.Frames);
    const Surface& shot = r.p.Gfx.ScreenBuffer;
    if (update) {
      std::filesystem::create_directories(
          std::filesystem::path(ReferencePath(c.Name)).parent_path());
      ASSERT_TRUE(SavePng(ReferencePath(c.Name), shot));
      continue;
    }
    Surface want;
    std::string error;
    ASSERT_TRUE(LoadPictureFile(ReferencePath(c.Name), want, error)) << error;
    ASSERT_EQ(want.W, shot.W);
    ASSERT_EQ(want.H, shot.H);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shot.H; ++y) {
      for (int x = 0; x < shot.W; ++x) {
        if (shot.At(x, y) == want.At(x, y)) continue;
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
    EXPECT_EQ(differing, 0) << "first difference at (" << firstX << ", " << firstY << ")";
  }
}

}  // namespace
}  // namespace hop::test
