// Picture files for both backends (and for tests and screenshots).
#pragma once

#include <string>

#include "platform/surface.h"

namespace hop {

// Loads BMP, PNG, GIF or JPEG into `out` at the picture's own size.
bool LoadPictureFile(const std::string& path, Surface& out, std::string& error);
// Writes `s` as a 24-bit PNG.
bool SavePng(const std::string& path, const Surface& s);

// A screenshot into `folder` (created when missing): named after `title`,
// made safe as a file name, and the local time to the millisecond; never
// over an existing file. False with `error` when it could not be written.
bool SaveScreenshotIn(const std::string& folder, const std::string& title, const Surface& s,
                      std::string& error);
// `title` as one file name: no folder separators or control characters.
std::string SafeFileName(const std::string& title);

}  // namespace hop
