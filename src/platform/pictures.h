// Picture files decoded and encoded: PNG, BMP and JPEG through SDL2_image,
// GIF by the program's own decoder. Implemented in platform/sdl_codecs/, for
// the backends that draw (headless, sdl, web), the tools and the tests.
#pragma once

#include <string>

#include "core/message_text.h"
#include "platform/picture_header.h"
#include "platform/surface.h"

namespace hop {

// Loads BMP, PNG, GIF or JPEG into `out` at the picture's own size. `error`
// says why not: the picture's size ("W x H") when it is too large.
PictureLoad ReadPictureFile(const std::string& path, Surface& out, std::string& error);
// The same from bytes in memory.
PictureLoad DecodePicture(const std::string& bytes, Surface& out, std::string& error);
// ReadPictureFile, true when loaded.
bool LoadPictureFile(const std::string& path, Surface& out, std::string& error);
// `s` as the bytes of a 24-bit PNG file.
bool EncodePng(const Surface& s, std::string& bytes);
// Writes `s` as a 24-bit PNG, whole or not at all (the old file, if any,
// stays as it was); false when it could not be written.
bool SavePng(const std::string& path, const Surface& s);

// A screenshot into `folder` (created when missing): named after `title`,
// made safe as a file name, and the local time to the millisecond; never
// over an existing file. False with `error` when it could not be written.
bool SaveScreenshotIn(const std::string& folder, const std::string& title, const Surface& s,
                      MessageText& error);
// `title` as one file name: no folder separators or control characters.
std::string SafeFileName(const std::string& title);

}  // namespace hop
