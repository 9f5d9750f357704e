// GIF pictures, decoded here rather than by the picture library: its GIF
// reader follows LZW string chains without a bound and writes past its
// buffer on crafted files. This one gives what that reader gives for a
// well-formed file: the first image at its own size, in its colour table's
// colours.
#pragma once

#include <istream>
#include <string>

#include "platform/picture_header.h"
#include "platform/surface.h"

namespace hop {

// Decodes the GIF in `file` (read from its start) into `out`; the first
// image only. A file the header check took decodes unless its blocks end
// early; data that ends or breaks off leaves the rest of the image in
// colour 0.
PictureLoad DecodeGif(std::istream& file, Surface& out, std::string& error);

}  // namespace hop
