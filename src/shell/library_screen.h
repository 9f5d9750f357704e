// The library screen on F2: the games played, most recent first, each with
// its thumbnail, and the chosen game's records, over the dimmed, frozen
// frame.
#pragma once

#include <cstdint>
#include <string>

#include "core/program.h"

namespace hop {

void OpenLibraryScreen(Program& p);
// Gives the game back its frame; keys pressed on the screen read released.
void CloseLibraryScreen(Program& p);
// One pass of the open screen. `padButton`: a gamepad button pressed since
// the previous pass, or -1. Returns the path of the game chosen to open (the
// screen is then closed), or nothing.
std::string LibraryScreenStep(Program& p, int padButton);

// The name "Export run" offers for a run of `passes` of the game `title`:
// the title and the time in seconds, with what no file system takes in a
// name replaced ("Goal 1.25s.replay").
std::string ExportedRunName(const std::string& title, int64_t passes);

}  // namespace hop
