// The window's icon, drawn in code: a small figure in mid-hop.
#pragma once

#include <cstdint>
#include <vector>

namespace hop {

constexpr int IconSize = 32;

// IconSize x IconSize pixels, row-major, each 0xAARRGGBB (alpha 0 = clear).
std::vector<uint32_t> DrawWindowIcon();

}  // namespace hop
