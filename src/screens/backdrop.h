// The scrolling backdrop shared by the title and options screens.
#pragma once

#include "core/program.h"

namespace hop {

// Tiles the screen buffer with backdrop strip cell `GameLoaded`, shifted by
// FrameCount mod 32: one pixel right per frame, and one pixel down
// (verticalSign 1, the title menu) or up (verticalSign -1, the options screen).
void DrawMenuBackdrop(Program& p, int verticalSign);

}  // namespace hop
