// Levels drawn as text, one character a map cell, for tests and benchmarks:
// '.' Empty, 'P' PlayerStart, '#' Block, 'H' Hazard, 'B' BouncerStart,
// 'W' WalkerStart, 'G' Goal, 'D' Decor (code 7).
#pragma once

#include <string>
#include <vector>

#include "core/program.h"
#include "game/loader.h"

namespace hop::test {

inline int16_t CodeOf(char c) {
  switch (c) {
    case 'P':
      return PlayerStart;
    case '#':
      return Block;
    case 'H':
      return Hazard;
    case 'B':
      return BouncerStart;
    case 'W':
      return WalkerStart;
    case 'G':
      return Goal;
    case 'D':
      return 7;
    default:
      return Empty;
  }
}

// Places map rows (all the same length) as a load of that map does.
inline void PlaceTextMap(Program& p, const std::vector<std::string>& rows) {
  std::vector<int16_t> map;
  for (const std::string& row : rows) {
    for (char c : row) map.push_back(CodeOf(c));
  }
  PlaceLevel(p, std::move(map), static_cast<int>(rows.at(0).size()));
}

// A map row as a game file writes it: two digits a cell.
inline std::string MapRowText(const std::string& cells) {
  std::string row;
  for (char c : cells) {
    const int code = CodeOf(c);
    row += static_cast<char>('0' + code / 10);
    row += static_cast<char>('0' + code % 10);
  }
  return row;
}

}  // namespace hop::test
