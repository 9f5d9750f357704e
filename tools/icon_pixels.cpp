// Prints the window icon's pixels as text for make_icons.py: a line
// "WIDTH HEIGHT", then one line per row of 0xAARRGGBB values in hex.
#include <cstdio>

#include "platform/sdl/window_icon.h"

int main() {
  const std::vector<uint32_t> px = hop::DrawWindowIcon();
  std::printf("%d %d\n", hop::IconSize, hop::IconSize);
  for (int y = 0; y < hop::IconSize; ++y) {
    for (int x = 0; x < hop::IconSize; ++x) {
      std::printf(x ? " %08x" : "%08x", static_cast<unsigned>(px[y * hop::IconSize + x]));
    }
    std::printf("\n");
  }
  return 0;
}
