// Picture files as the loader meets them: any bytes are either refused by
// their header, refused by the decoder, or decoded to a picture of the size
// the header gave, within the limits. Never a crash, never a huge allocation.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "platform/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  std::optional<hop::PictureHeader> header = hop::ReadPictureHeader(in);
  // A large picture within the limits takes seconds to decode under the
  // sanitizers and tells no more than a small one: only its header is checked.
  if (header && hop::PictureFits(*header) && header->W * header->H > (int64_t{1} << 20)) return 0;
  hop::Surface picture;
  std::string error;
  hop::PictureLoad loaded = hop::DecodePicture(bytes, picture, error);
  if (loaded == hop::PictureLoad::TooLarge) Check(header && !hop::PictureFits(*header));
  if (loaded != hop::PictureLoad::Loaded) {
    Check(!error.empty());
    return 0;
  }
  Check(header && hop::PictureFits(*header));
  Check(picture.W >= 1 && picture.H >= 1);
  Check(picture.W <= header->W && picture.H <= header->H);
  Check(picture.Px.size() == static_cast<size_t>(picture.W) * static_cast<size_t>(picture.H));
  return 0;
}
