// Picture files for both backends (and for tests and screenshots).
#pragma once

#include <string>

#include "platform/surface.h"

namespace hop {

// Loads BMP, PNG, GIF or JPEG into `out` at the picture's own size.
bool LoadPictureFile(const std::string& path, Surface& out, std::string& error);
// Writes `s` as a 24-bit PNG.
bool SavePng(const std::string& path, const Surface& s);

}  // namespace hop
