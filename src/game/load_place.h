// Where in a game a load failure points: the line, the header item and
// field, the map cell or the file its message names, for an editor that
// shows the message beside what it is about.
#pragma once

#include <string>

#include "core/message_text.h"

namespace hop {

struct LoadPlace {
  int Line = 0;       // 1-based line of the game file; 0: none
  int Item = 0;       // 1-based header item; 0: none
  std::string Field;  // the field's name as the file format's guide gives it, or ""
  int Row = -1;       // 0-based map row; -1: none
  int Col = -1;       // 0-based map column; -1: none
  std::string File;   // the file the message is about (its path as shown), or ""
};

// The place a load failure's description names. The description is read
// by its parts, so the message's text is exactly what it was.
LoadPlace PlaceOf(const MessageText& description);

}  // namespace hop
