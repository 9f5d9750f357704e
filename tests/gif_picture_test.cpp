// The program's own GIF decoder against the picture library's reader on
// well-formed files: the same size and the same colour in every pixel.
// Broken files decode without reading or writing outside the picture.
#include "platform/common/gif_picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace hop {
namespace {

using test::ReadFile;
using test::SourcePath;

// The library's picture of the same bytes, as colours.
bool LibraryPicture(const std::string& bytes, Surface& out) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* raw = rw ? IMG_LoadGIF_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!raw) return false;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!rgb) return false;
  out.Resize(rgb->w, rgb->h);
  for (int y = 0; y < rgb->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
    for (int x = 0; x < rgb->w; ++x) out.At(x, y) = Rgb(row[4 * x], row[4 * x + 1], row[4 * x + 2]);
  }
  SDL_FreeSurface(rgb);
  return true;
}

// The same picture with its global colour table moved into the image.
std::string WithLocalTable(const std::string& gif) {
  const size_t table = 3u << ((static_cast<uint8_t>(gif[10]) & 7) + 1);
  std::string out = gif.substr(0, 13) + gif.substr(13 + table);
  const uint8_t flags = static_cast<uint8_t>(gif[10]);
  out[10] = static_cast<char>(flags & 0x7F);
  size_t at = out.find('\x2C', 13);  // the image (ImageMagick writes no extension before it)
  out[at + 9] = static_cast<char>(static_cast<uint8_t>(out[at + 9]) | 0x80 | (flags & 7));
  out.insert(at + 10, gif.substr(13, table));
  return out;
}

TEST(GifPicture, DecodesAsThePictureLibraryDoes) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
  };
  auto file = [](const char* name) {
    return [name] { return ReadFile(SourcePath(std::string("tests/fixtures/pictures/") + name)); };
  };
  const std::vector<Case> cases = {
      {"128 colours, the string table filled and cleared", file("tiles.gif")},
      {"interlaced", file("tiles_interlaced.gif")},
      {"transparent colour", file("tiles_transparent.gif")},
      {"256 colours of noise", file("noise.gif")},
      {"a local colour table", [file] { return WithLocalTable(file("tiles.gif")()); }},
      {"smallest", file("../../../fuzz/corpus/picture_fuzz/small.gif")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes();
    Surface expected, got;
    ASSERT_TRUE(LibraryPicture(bytes, expected));
    std::istringstream in(bytes);
    std::string error;
    ASSERT_EQ(DecodeGif(in, got, error), PictureLoad::Loaded) << error;
    ASSERT_EQ(got.W, expected.W);
    ASSERT_EQ(got.H, expected.H);
    int differ = 0;
    for (int y = 0; y < got.H; ++y) {
      for (int x = 0; x < got.W; ++x) differ += got.At(x, y) != expected.At(x, y);
    }
    EXPECT_EQ(differ, 0);
  }
}

TEST(GifPicture, BrokenFilesAreRefusedOrFilledWithColourZero) {
  const std::string gif = ReadFile(SourcePath("tests/fixtures/pictures/tiles.gif"));
  struct Case {
    const char* name;
    std::string bytes;
    PictureLoad result;
  };
  const std::vector<Case> cases = {
      {"cut inside the image data", gif.substr(0, gif.size() / 2), PictureLoad::Loaded},
      {"cut inside the header", gif.substr(0, 10), PictureLoad::NotAPicture},
      {"cut before the image", gif.substr(0, 13 + 384), PictureLoad::NotAPicture},
      // Found by fuzzing: string chains that loop made the library's reader
      // write past its stack.
      {"data whose codes loop",
       ReadFile(SourcePath("fuzz/corpus/picture_fuzz/gif_looping_codes.gif")), PictureLoad::Loaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.bytes);
    Surface got;
    std::string error;
    EXPECT_EQ(DecodeGif(in, got, error), c.result) << error;
  }
  // What the data does not reach keeps colour 0.
  std::istringstream in(gif.substr(0, gif.size() / 2));
  Surface half;
  std::string error;
  ASSERT_EQ(DecodeGif(in, half, error), PictureLoad::Loaded);
  Surface whole;
  ASSERT_TRUE(LibraryPicture(gif, whole));
  EXPECT_EQ(half.At(0, 0), whole.At(0, 0));
  const uint8_t* c0 = reinterpret_cast<const uint8_t*>(gif.data()) + 13;
  EXPECT_EQ(half.At(half.W - 1, half.H - 1), Rgb(c0[0], c0[1], c0[2]));
}

}  // namespace
}  // namespace hop
