// The desktop backend itself, on SDL's dummy video driver: events in, key
// queries, focus and close requests out; the clock; the frame statistic.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/synthetic_events.h"
#include "test_support.h"

namespace hop {
namespace {

// SetUp picks SDL's dummy video and audio drivers before any test makes a platform, overwriting
// values already in the environment.
class SdlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // EXPECT_NE does not stop the test, so each caller also asserts that the result is not null
  // before using it.
  std::unique_ptr<Platform> Make() {
    std::string error;
    std::unique_ptr<Platform> p = MakeSdlPlatform(error);
    EXPECT_NE(p, nullptr) << error;
    return p;
  }
  static void Key(const char* name, bool down) {
    ASSERT_TRUE(PushSyntheticKey(ScancodeNamed(name), down));
  }
};

TEST_F(SdlBackend, KeyEventsReachTheKeyQueries) {
  std::unique_ptr<Platform> sys = Make();
  ASSERT_TRUE(sys);
  // A press and release between two frames is still seen, once.
  Key("Space", true);
  Key("Space", false);
  Key("Left", true);
  Key("Right Shift", true);
  // No close box was pressed, so the pump reports 0 close requests.
  EXPECT_EQ(sys->PumpEvents(), 0);
  EXPECT_TRUE(sys->QueryKey(32));
  // A press and release before the pump count as one press: the second query of Space finds
  // nothing.
  EXPECT_FALSE(sys->QueryKey(32));
  EXPECT_TRUE(sys->QueryKey(37));
  // A key that is still down answers every query.
  EXPECT_TRUE(sys->QueryKey(37));
  EXPECT_TRUE(sys->QueryKey(16));
  // Right Shift answers both the sideless code 16 and its own code 161.
  EXPECT_TRUE(sys->QueryKey(161));
  EXPECT_FALSE(sys->QueryKey(39));
  Key("Left", false);
  sys->PumpEvents();
  EXPECT_FALSE(sys->QueryKey(37));
}

TEST_F(SdlBackend, FocusIsTrackedAndLosingItLetsKeysGo) {
  std::unique_ptr<Platform> sys = Make();
  ASSERT_TRUE(sys);
  ASSERT_TRUE(PushSyntheticFocus(true));
  sys->PumpEvents();
  EXPECT_TRUE(sys->IsActiveWindow());
  Key("A", true);
  sys->PumpEvents();
  EXPECT_TRUE(sys->QueryKey(65));
  ASSERT_TRUE(PushSyntheticFocus(false));
  sys->PumpEvents();
  EXPECT_FALSE(sys->IsActiveWindow());
  // Losing focus lets go of A, so a key held through the focus loss no longer reads as down.
  EXPECT_FALSE(sys->QueryKey(65));
}

TEST_F(SdlBackend, EachCloseBoxPressIsOneCloseRequest) {
  std::unique_ptr<Platform> sys = Make();
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->PumpEvents(), 0);
  ASSERT_TRUE(PushSyntheticCloseBox());
  // The pump returns the number of close requests since the previous pump: one, then two, then
  // none.
  EXPECT_EQ(sys->PumpEvents(), 1);
  ASSERT_TRUE(PushSyntheticCloseBox());
  ASSERT_TRUE(PushSyntheticCloseBox());
  EXPECT_EQ(sys->PumpEvents(), 2);
  EXPECT_EQ(sys->PumpEvents(), 0);
}

TEST_F(SdlBackend, IdleWaitsUntilTheClockHasMoved) {
  std::unique_ptr<Platform> sys = Make();
  ASSERT_TRUE(sys);
  for (uint32_t ms : {1u, 2u, 3u, 7u}) {
    uint32_t start = sys->Ticks();
    sys->Idle(ms);
    // The unsigned difference of the ticks must be at least the idle time asked for.
    EXPECT_GE(sys->Ticks() - start, ms) << ms;
  }
}

TEST_F(SdlBackend, FrameStatisticIsWrittenWhenTheBackendEnds) {
  test::TempDir dir;
  std::string path = dir.Str() + "/frames.txt";
  setenv("HOPSCAPE_FRAME_STATS", path.c_str(), 1);
  {
    std::unique_ptr<Platform> sys = Make();
    // The variable is removed straight after the platform is made, so the backend must read it
    // when it is created.
    unsetenv("HOPSCAPE_FRAME_STATS");
    ASSERT_TRUE(sys);
    Surface screen;
    screen.Resize(224, 224, 0x0000FFu);
    sys->ShowWindow();
    for (int i = 0; i < 4; ++i) {
      sys->Present(screen);
      sys->Idle(2);
    }
  }
  std::string line = test::ReadFile(path);
  EXPECT_EQ(line.rfind("frames=3 median_ms=", 0), 0u) << line;
  EXPECT_EQ(line.back(), '\n');
}

// The renderer SDL settled on, for a benchmark to tell the renderers apart.
TEST_F(SdlBackend, FrameStatisticsNameTheRenderer) {
  test::TempDir dir;
  std::string path = dir.Str() + "/frames.txt";
  setenv("HOPSCAPE_FRAME_STATS", path.c_str(), 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  {
    std::unique_ptr<Platform> sys = Make();
    unsetenv("HOPSCAPE_FRAME_STATS");
    unsetenv("SDL_RENDER_DRIVER");
    ASSERT_TRUE(sys);
    sys->CloseWindow();  // as the shutdown does before the statistics are written
  }
  std::string stats = test::ReadFile(path);
  // The renderer line sits between newlines, so it must be a whole line after the first one.
  EXPECT_NE(stats.find("\nrenderer=software\n"), std::string::npos) << stats;
}

}  // namespace
}  // namespace hop
