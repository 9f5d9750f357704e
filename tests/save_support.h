// Save-file fixtures: a small game built in place, and hand-made save files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace hop::test {

// Tagged values as they lie in a save file.
inline std::string Le(uint64_t v, int bytes) {
  std::string s;
  for (int k = 0; k < bytes; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}
inline std::string Tag(uint16_t tag) { return Le(tag, 2); }
inline std::string I16(int16_t v) { return Tag(2) + Le(static_cast<uint16_t>(v), 2); }
inline std::string I32(int32_t v) { return Tag(3) + Le(static_cast<uint32_t>(v), 4); }
inline std::string F32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return Tag(4) + Le(u, 4);
}
inline std::string F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return Tag(5) + Le(u, 8);
}
inline std::string Str(const std::string& s) { return Tag(8) + Le(s.size(), 2) + s; }
inline std::string Bool(bool b) { return Tag(11) + Le(b ? 0xFFFF : 0, 2); }
inline std::string Byte(uint8_t v) { return Tag(17) + Le(v, 1); }

// The record of the fixture's game ("Hop", 8 x 5 map) with the player at
// (200, 280), sampled row 3: what the program writes for that position.
struct HandMadeSave {
  std::string Title = "Ahi";  // "Hop" scrambled
  std::string X = I16(200), Y = I16(280), TimeLeft = I16(1234), Airborne = Bool(true),
              Facing = Byte(3), LastCol = I16(7), LastRow = I16(4), Row = I16(3);
  std::string Check = ",0*+/-1)";  // "37126480" scrambled
  std::string Bytes() const {
    return Str(Title) + X + Y + TimeLeft + Airborne + Facing + LastCol + LastRow + Row + Str(Check);
  }
};

// A loaded game set up directly: title "Hop", 8 columns and 5 rows, row 3
// holding 2, 0, 3, 7, 12, 2, 6, 0; the player at (200, 280).
struct SaveGameFixture : ::testing::Test {
  HeadlessFixture F;
  Program& p = *F.P;

  SaveGameFixture() {
    p.Game.GameTitle = "Hop";
    p.Game.MapLastCol = 7;
    p.Game.MapLastRow = 4;
    p.Game.Map = {
        2, 2, 2, 2, 2,  2, 2, 2,  //
        2, 0, 1, 0, 4,  0, 5, 2,  //
        2, 0, 0, 3, 0,  0, 0, 2,  //
        2, 0, 3, 7, 12, 2, 6, 0,  //
        2, 2, 2, 2, 2,  2, 2, 2,  //
    };
    p.Hero.PlayerX = 200;
    p.Hero.PlayerY = 280;
    p.Hero.TimeLeft = 1234;
    p.Hero.Airborne = true;
    p.Hero.Facing = 3;
  }

  std::string SystemDir() const { return F.Dir.Str() + "/system"; }
  std::string SavePath() const { return SystemDir() + "/Hop.sav"; }
  void SetRow(int row, std::vector<int16_t> cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
      p.Game.Map.Edit()[static_cast<size_t>(row) * 8 + c] = cells[c];
    }
  }
};

}  // namespace hop::test
