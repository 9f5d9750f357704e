#include "screens/backdrop.h"

#include "core/numbers.h"
#include "services/draw.h"

namespace hop {

void DrawMenuBackdrop(Program& p, int verticalSign) {
  const int s = ModSigned(p.Shell.FrameCount, 32);
  const int cellX = C16(p.Shell.GameLoaded * 32LL);
  // Nine rows and columns from -1 cover the screen for any shift 0..31.
  for (int r = -1; r <= 7; ++r) {
    for (int c = -1; c <= 7; ++c) {
      BlockCopy(p.Gfx.ScreenBuffer, 32 * c + s, 32 * r + verticalSign * s, 32, 32,
                p.Gfx.BackdropStrip, cellX, 0);
    }
  }
}

}  // namespace hop
