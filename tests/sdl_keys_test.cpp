// The desktop keyboard: physical keys to key codes, and the per-code record
// of "down now, or pressed since the previous query".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/key_map.h"
#include "platform/sdl/key_state.h"

namespace hop {
namespace {

// The name SDL gives a physical key, and the key code the program expects for it.
struct KeyCase {
  const char* SdlName;
  int Vk;
};

TEST(SdlKeyMap, EveryKeyTheProgramCanBindHasItsCode) {
  // Both Return and Keypad Enter map to 13, and the sided modifiers get their own codes 160 to
  // 165.
  const KeyCase cases[] = {
      {"A", 65},          {"M", 77},           {"Z", 90},           {"0", 48},
      {"1", 49},          {"9", 57},           {"F1", 112},         {"F10", 121},
      {"F12", 123},       {"Left", 37},        {"Up", 38},          {"Right", 39},
      {"Down", 40},       {"Space", 32},       {"Return", 13},      {"Escape", 27},
      {"Tab", 9},         {"Backspace", 8},    {"Left Shift", 160}, {"Right Shift", 161},
      {"Left Ctrl", 162}, {"Right Ctrl", 163}, {"Left Alt", 164},   {"Right Alt", 165},
      {"Insert", 45},     {"Delete", 46},      {"Home", 36},        {"End", 35},
      {"PageUp", 33},     {"PageDown", 34},    {"Keypad 0", 96},    {"Keypad 1", 97},
      {"Keypad 5", 101},  {"Keypad 9", 105},   {"Keypad *", 106},   {"Keypad +", 107},
      {"Keypad -", 109},  {"Keypad .", 110},   {"Keypad /", 111},   {"Keypad Enter", 13},
      {";", 186},         {"=", 187},          {",", 188},          {"-", 189},
      {".", 190},         {"/", 191},          {"`", 192},          {"[", 219},
      {"\\", 220},        {"]", 221},          {"'", 222},          {"CapsLock", 20},
      {"Pause", 19},      {"PrintScreen", 44}, {"ScrollLock", 145}, {"Numlock", 144},
  };
  for (const KeyCase& c : cases) {
    int scancode = ScancodeNamed(c.SdlName);
    // ScancodeNamed gives 0 for a name SDL does not know, so such a row fails here instead of at
    // the code check.
    ASSERT_NE(scancode, 0) << "SDL has no key named " << c.SdlName;
    EXPECT_EQ(VirtualKeyOfScancode(scancode), c.Vk) << c.SdlName;
  }
}

TEST(SdlKeyMap, KeysWithoutACodeAndOutOfRangeScancodesGiveNone) {
  // Negative, zero and too-large scancodes, and real keys with no code, all give -1.
  for (int scancode : {-1, 0, 512, 100000, ScancodeNamed("AudioPlay"), ScancodeNamed("Power")}) {
    EXPECT_EQ(VirtualKeyOfScancode(scancode), -1) << scancode;
  }
}

TEST(SdlKeyMap, SidedModifiersAlsoReportTheSidelessCode) {
  // Shift, Ctrl and Alt on either side give the sideless codes 16, 17 and 18; other keys give -1.
  const KeyCase cases[] = {{"Left Shift", 16}, {"Right Shift", 16}, {"Left Ctrl", 17},
                           {"Right Ctrl", 17}, {"Left Alt", 18},    {"Right Alt", 18},
                           {"A", -1},          {"Return", -1}};
  for (const KeyCase& c : cases) {
    EXPECT_EQ(GenericVirtualKey(VirtualKeyOfScancode(ScancodeNamed(c.SdlName))), c.Vk) << c.SdlName;
  }
}

// One step of a key script: a press, a release, a release of every key, or a query with its
// expected answer. Key is used only by presses and releases, and Vk and Expect only by queries.
struct Step {
  enum Kind { Down, Up, AllUp, Query } What;
  std::string Key;  // SDL key name for Down and Up
  int Vk = 0;       // for Query
  bool Expect = false;
};
Step D(const char* key) { return {Step::Down, key}; }
Step U(const char* key) { return {Step::Up, key}; }
Step AllUp() { return {Step::AllUp, ""}; }
Step Q(int vk, bool expect) { return {Step::Query, "", vk, expect}; }

struct LatchCase {
  const char* Name;
  std::vector<Step> Steps;
};

TEST(SdlKeyState, QueriesAnswerDownNowOrPressedSinceTheLastQuery) {
  // A press stays recorded until a query reads it. A repeated down while the key is held records
  // no new press. The sideless shift reads down while either shift is held, and reading it leaves
  // left shift's own press in place. Return released while Keypad Enter is held still reads 13 as
  // down. ReleaseAll keeps a press that no query has read yet.
  const LatchCase cases[] = {
      {"a tap between two queries is seen once", {D("A"), U("A"), Q(65, true), Q(65, false)}},
      {"a held key answers every query", {D("A"), Q(65, true), Q(65, true), U("A"), Q(65, false)}},
      {"a key repeat is not a new press", {D("A"), Q(65, true), D("A"), U("A"), Q(65, false)}},
      {"an up without a down is nothing", {U("A"), Q(65, false)}},
      {"each code keeps its own record", {D("A"), U("A"), Q(66, false), Q(65, true)}},
      {"left shift is shift and left shift",
       {D("Left Shift"), Q(16, true), Q(160, true), Q(161, false)}},
      {"shift stays down while the other shift is held",
       {D("Left Shift"), D("Right Shift"), U("Left Shift"), Q(16, true), Q(160, true),
        Q(160, false), U("Right Shift"), Q(16, false)}},
      {"querying shift leaves left shift's press recorded",
       {D("Left Shift"), U("Left Shift"), Q(16, true), Q(16, false), Q(160, true)}},
      {"both enter keys are code 13",
       {D("Return"), D("Keypad Enter"), U("Return"), Q(13, true), U("Keypad Enter"), Q(13, false)}},
      {"losing the keyboard keeps the press", {D("A"), AllUp(), Q(65, true), Q(65, false)}},
      {"the late key-up after losing the keyboard is harmless",
       {D("A"), AllUp(), U("A"), D("A"), U("A"), Q(65, true), Q(65, false)}},
      {"codes outside 0 to 255 are never down", {D("A"), Q(-1, false), Q(256, false)}},
  };
  for (const LatchCase& c : cases) {
    // Each case starts from a fresh KeyState; queryNo names the failing query within the case.
    KeyState keys;
    int queryNo = 0;
    for (const Step& s : c.Steps) {
      switch (s.What) {
        case Step::Down:
          keys.Press(ScancodeNamed(s.Key));
          break;
        case Step::Up:
          keys.Release(ScancodeNamed(s.Key));
          break;
        case Step::AllUp:
          keys.ReleaseAll();
          break;
        case Step::Query:
          ++queryNo;
          EXPECT_EQ(keys.Query(s.Vk), s.Expect) << c.Name << ", query " << queryNo;
          break;
      }
    }
  }
}

}  // namespace
}  // namespace hop
