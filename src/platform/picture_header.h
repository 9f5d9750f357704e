// What a picture file is and how large, read from its header alone, so that
// a picture over the limits is refused before anything decodes it. Every
// backend and the library's thumbnails use it; decoding is in pictures.h.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>

#include "core/limits.h"

namespace hop {

enum class PictureFormat { Png, Bmp, Gif, Jpeg };

struct PictureHeader {
  PictureFormat Format = PictureFormat::Png;
  int64_t W = 0;  // for a GIF, the largest of the screen and its images
  int64_t H = 0;
  // A JPEG's scans: each is a pass of the decoder over the whole picture.
  int64_t Scans = 0;
};

// The format and size a picture's header gives, read without decoding and
// without allocating anything of the picture's size (a JPEG's scans are
// counted through the whole file). Nothing for any other
// kind of file, or a header that ends early.
std::optional<PictureHeader> ReadPictureHeader(std::istream& in);
// Within the limits of core/limits.h.
bool PictureFits(const PictureHeader& h);
// A JPEG's scans within their limits of core/limits.h (any other picture:
// true).
bool ScansFit(const PictureHeader& h);

enum class PictureLoad { Loaded, NotAPicture, TooLarge };

}  // namespace hop
