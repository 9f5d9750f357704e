/*
 * Exercises the per-key gate that paces held keys and confirms menu choices on release. Each test
 * sets Shell.FrameCount itself before calling the gate, as the main loop would. GatedPress acts on
 * a held key, then refuses it until delay+1 frames have passed. RearmKey, called once per frame
 * after the checks, reopens the gate once the key is up. In a menu frame ArmConfirm,
 * ConfirmReleased and RearmKey run in that order, so a confirm fires on the frame the key is first
 * found released.
 */
#include "services/key_gate.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace hop::test {
namespace {

constexpr int Space = 32;
constexpr int Down = 40;

struct GateFixture : HeadlessFixture {
  // Every gate entry starts at 10, so a key held from frame 0 cannot act before frame 11.
  GateFixture() { P->KeyGate.fill(10); }
  // Runs frames [first, last], calling `step` with FrameCount set as the loop does.
  template <typename Step>
  std::vector<int32_t> FramesWhere(int32_t first, int32_t last, Step step) {
    // Frames are inclusive at both ends; the result lists, in order, each frame where step
    // returned true.
    std::vector<int32_t> hits;
    for (int32_t f = first; f <= last; ++f) {
      P->Shell.FrameCount = f;
      if (step()) hits.push_back(f);
    }
    return hits;
  }
};

TEST(KeyGate, HeldKeyRepeatsEveryDelayPlusOneFrames) {
  for (int delay : {10, 30}) {
    GateFixture g;
    g.Sys.PressKey(Down);
    auto hits = g.FramesWhere(11, 11 + 3 * (delay + 1), [&] {
      bool acted = GatedPress(*g.P, Down, delay);
      return acted;
    });
    // With delay 10 the expected frames are 11, 22, 33 and 44; the range ends on the fourth, so it
    // is included.
    EXPECT_EQ(hits, (std::vector<int32_t>{11, 11 + delay + 1, 11 + 2 * (delay + 1),
                                          11 + 3 * (delay + 1)}))
        << "delay " << delay;
  }
}

TEST(KeyGate, HeldFromStartUpCannotActBeforeFrame11) {
  GateFixture g;
  g.Sys.PressKey(Down);
  // Frame 12 still lies inside the repeat delay after frame 11, so only one act is expected.
  auto hits = g.FramesWhere(0, 12, [&] { return GatedPress(*g.P, Down, 10); });
  EXPECT_EQ(hits, std::vector<int32_t>{11});
}

TEST(KeyGate, ReleasedForOneFrameThenPressedActsAtOnce) {
  GateFixture g;
  Program& p = *g.P;
  g.Sys.PressKey(Down);
  std::vector<int32_t> hits;
  for (int32_t f = 20; f <= 26; ++f) {
    p.Shell.FrameCount = f;
    if (f == 22) g.Sys.ReleaseKey(Down);
    if (f == 24) g.Sys.PressKey(Down);
    if (GatedPress(p, Down, 10)) hits.push_back(f);
    // Rearming every frame, pressed or not, is what lets the press again at frame 24 act without
    // waiting out the delay.
    RearmKey(p, Down);
  }
  // Frame 20 acts; 21 is gated; 22 is up (rearm opens the gate); 24 acts at once.
  EXPECT_EQ(hits, (std::vector<int32_t>{20, 24}));
}

TEST(KeyGate, ConfirmFiresOnReleaseOncePerPress) {
  GateFixture g;
  Program& p = *g.P;
  std::vector<int32_t> fired;
  auto menuFrame = [&](int32_t f) {
    p.Shell.FrameCount = f;
    ArmConfirm(p, Space);
    if (ConfirmReleased(p, Space)) fired.push_back(f);
    RearmKey(p, Space);
  };
  for (int32_t f = 20; f < 24; ++f) menuFrame(f);  // nothing pressed
  g.Sys.PressKey(Space);
  for (int32_t f = 24; f < 30; ++f) menuFrame(f);  // held: armed, never fires
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(GateOf(p, Space), 1);
  g.Sys.ReleaseKey(Space);
  for (int32_t f = 30; f < 34; ++f) menuFrame(f);
  EXPECT_EQ(fired, std::vector<int32_t>{30});
  // A press and release between two frames is seen once and confirmed in one frame.
  g.Sys.TapKey(Space);
  menuFrame(40);
  EXPECT_EQ(fired, (std::vector<int32_t>{30, 40}));
}

TEST(KeyGate, RearmInFrameOneArmsTheConfirmForFrameTwo) {
  GateFixture g;
  Program& p = *g.P;
  std::vector<int32_t> fired;
  for (int32_t f = 0; f <= 4; ++f) {
    p.Shell.FrameCount = f;
    ArmConfirm(p, Space);
    if (ConfirmReleased(p, Space)) fired.push_back(f);
    RearmKey(p, Space);
  }
  // Space is never pressed here; the single firing at frame 2 is the one the test's name ties to
  // the rearm made in frame 1.
  EXPECT_EQ(fired, std::vector<int32_t>{2});
}

TEST(KeyGate, FlushDiscardsPressesMadeBeforeIt) {
  GateFixture g;
  Program& p = *g.P;
  const Settings& k = p.Config;
  std::vector<int> bound;
  for (const int16_t* key : BoundKeys(k)) bound.push_back(*key);
  for (int key : bound) g.Sys.TapKey(key);
  g.Sys.TapKey('Z');  // not bound: keeps its record
  FlushKeys(p);
  // Only bound keys lose their recorded taps; the unbound 'Z' still reads pressed.
  for (int key : bound) EXPECT_FALSE(KeyPressed(p, key)) << key;
  EXPECT_TRUE(KeyPressed(p, 'Z'));
  // A held key still reads pressed after the flush.
  g.Sys.PressKey(k.KeyLeft);
  FlushKeys(p);
  EXPECT_TRUE(KeyPressed(p, k.KeyLeft));
}

TEST(KeyGate, CodesOutsideTheKeyboardNeverReadPressedAndHaveNoGate) {
  GateFixture g;
  Program& p = *g.P;
  p.Shell.FrameCount = 100;
  // Negative codes and codes from 256 up must read unpressed, and every gate call on them must
  // return without effect.
  for (int key : {-1, 256, 300, 32767}) {
    EXPECT_FALSE(KeyPressed(p, key));
    EXPECT_FALSE(GatedPress(p, key, 10));
    RearmKey(p, key);  // no entry to write, no failure
    ArmConfirm(p, key);
    EXPECT_FALSE(ConfirmReleased(p, key));
  }
}

}  // namespace
}  // namespace hop::test
