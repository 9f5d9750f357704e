// Pictures are sized from their headers before anything is decoded: a
// header claiming a huge picture is refused at once, whatever the format,
// and so is a JPEG of more scans than are decoded.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/loader.h"
#include "platform/pictures.h"
#include "test_support.h"

namespace hop {
namespace {

using test::SourcePath;
using test::TempDir;
using test::WriteFile;

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// Only as much of each file as its header: the rest never matters when the
// header is refused.
std::string PngHead(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) +
         std::string("\x08\x02\0\0\0", 5) + Be32(0);
}
std::string BmpHead(int32_t w, int32_t h) {
  return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(static_cast<uint32_t>(w)) +
         Le32(static_cast<uint32_t>(h)) + Le16(1) + Le16(24) + std::string(24, '\0');
}
std::string BmpCoreHead(uint16_t w, uint16_t h) {
  return "BM" + Le32(0) + Le32(0) + Le32(26) + Le32(12) + Le16(w) + Le16(h) + Le16(1) + Le16(24);
}
// A small screen whose first image, after a comment block, is larger.
std::string GifHead(uint16_t screenW, uint16_t imageW, uint16_t imageH) {
  return "GIF89a" + Le16(screenW) + Le16(8) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
         "\x21\xFE" +
         std::string(
             "\x03"
             "abc"
             "\0",
             5) +
         "\x2C" + Le16(0) + Le16(0) + Le16(imageW) + Le16(imageH) + std::string(1, '\0');
}
// An application segment, then the frame header.
std::string JpegHead(uint16_t w, uint16_t h) {
  return std::string("\xFF\xD8\xFF\xE0", 4) + Be16(16) + "JFIF" + std::string(10, '\0') +
         std::string("\xFF\xFF\xC2", 3) + Be16(17) + "\x08" + Be16(h) + Be16(w) + "\x03" +
         std::string(9, '\0');
}

// A progressive 8 x 8 grey JPEG: its tables, a DC scan, then `acScans`
// identical AC scans of 11 bytes, each a band ended at once.
std::string ProgressiveJpeg(int acScans) {
  const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
  std::string j("\xFF\xD8", 2);
  j += std::string("\xFF\xDB", 2) + Be16(67) + std::string(1, '\0') + std::string(64, '\x01');
  j += std::string("\xFF\xC2", 2) + Be16(11) + "\x08" + Be16(8) + Be16(8) +
       std::string("\x01\x01\x11\x00", 4);
  j += std::string("\xFF\xC4", 2) + Be16(20) + std::string(1, '\0') + oneCode;  // DC: "0" is 0
  j += std::string("\xFF\xC4", 2) + Be16(20) + "\x10" + oneCode;  // AC: "0" ends the band
  j += std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x00\x00\x00", 6) + "\x7F";
  const std::string ac =
      std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x01\x3F\x00", 6) + "\x7F";
  for (int i = 0; i < acScans; ++i) j += ac;
  return j + std::string("\xFF\xD9", 2);
}

// Each scan is a pass of the decoder: 50 000 of them took over a minute.
// They are counted in the bytes and refused before the decoder runs.
TEST(PictureLimits, JpegOfTooManyScansIsRefusedBeforeDecoding) {
  struct Case {
    int acScans;
    PictureLoad result;
  };
  const Case cases[] = {
      {1, PictureLoad::Loaded},
      {999, PictureLoad::Loaded},  // 1000 scans in all
      {1000, PictureLoad::NotAPicture},
      {50000, PictureLoad::NotAPicture},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acScans);
    const std::string path = dir.Str() + "/sheet.jpg";
    WriteFile(path, ProgressiveJpeg(c.acScans));
    Surface out;
    std::string error;
    EXPECT_EQ(ReadPictureFile(path, out, error), c.result) << error;
    if (c.result == PictureLoad::Loaded) {
      EXPECT_EQ(out.W, 8);
      EXPECT_EQ(out.H, 8);
      continue;
    }
    EXPECT_NE(error.find("a JPEG of " + std::to_string(c.acScans + 1) + " scans; at most 1000"),
              std::string::npos)
        << error;
    EXPECT_TRUE(out.Px.empty());
  }
  // The work grows with the picture too: a large one is allowed fewer.
  std::istringstream large(JpegHead(16000, 4000) + std::string(200, '\xFF') + "\xDA");
  std::optional<PictureHeader> h = ReadPictureHeader(large);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->Scans, 1);
  EXPECT_TRUE(ScansFit(*h));
  h->Scans = 65;
  EXPECT_FALSE(ScansFit(*h));
  h->Scans = 64;
  EXPECT_TRUE(ScansFit(*h));
}

// A game whose tile sheet is such a JPEG does not load, and says which file.
TEST(PictureLimits, TileSheetOfTooManyScansNamesTheFile) {
  test::HeadlessFixture f;
  const std::string game = f.Dir.Str() + "/game.agm";
  test::WriteSmallLevel(game, "Scans", 100, "00");
  const std::string sheet = f.Dir.Str() + "/art/sheet.png";
  WriteFile(sheet, ProgressiveJpeg(50000));
  LoadGame(*f.P, game);
  ASSERT_EQ(f.Sys.Messages.size(), 1u);
  const std::string& text = f.Sys.Messages[0].Text;
  EXPECT_NE(text.find("sheet.png"), std::string::npos) << text;
  EXPECT_NE(text.find("50001 scans"), std::string::npos) << text;
}

TEST(PictureLimits, HeadersGiveFormatAndSize) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<PictureFormat> format;  // nothing: not taken as a picture
    int64_t w, h;
  };
  const Case cases[] = {
      {"PNG", PngHead(30000, 30000), PictureFormat::Png, 30000, 30000},
      {"BMP, rows top-down", BmpHead(20000, -300), PictureFormat::Bmp, 20000, 300},
      {"BMP, lowest width", BmpHead(INT32_MIN, 1), PictureFormat::Bmp, int64_t{1} << 31, 1},
      {"BMP with the old header", BmpCoreHead(65535, 2), PictureFormat::Bmp, 65535, 2},
      {"GIF whose first image outgrows its screen", GifHead(10, 20000, 9), PictureFormat::Gif,
       20000, 9},
      // The decoder stops at the first image it can take.
      {"GIF whose second image is larger than its first",
       GifHead(10, 20, 9) + std::string("\x02\0\x2C", 3) + Le16(0) + Le16(0) + Le16(30000) +
           Le16(2) + std::string(1, '\0'),
       PictureFormat::Gif, 20, 9},
      // A graphic control whose first block is empty: the decoder reads the
      // next block as part of it, so the "image" inside that block is data.
      {"GIF with an empty graphic control block",
       "GIF89a" + Le16(10) + Le16(8) + std::string(3, '\0') + "\x21\xF9" + std::string(1, '\0') +
           "\x0B\x2C" + Le16(0) + Le16(0) + Le16(30000) + Le16(30000) + std::string(2, '\0') +
           std::string(1, '\0') + "\x2C" + Le16(0) + Le16(0) + Le16(4) + Le16(3) +
           std::string(1, '\0') + "\x02",
       PictureFormat::Gif, 10, 8},
      // An impossible code size: the decoder leaves the image at once and
      // scans its data for blocks.
      {"GIF with a code size over 12",
       "GIF89a" + Le16(10) + Le16(8) + std::string(3, '\0') + "\x2C" + Le16(0) + Le16(0) + Le16(4) +
           Le16(3) + std::string(1, '\0') + "\x0D",
       PictureFormat::Gif, 0, 0},
      // The decoder passes over an image of no size to a later one.
      {"GIF with an image of no height", GifHead(10, 20, 0), PictureFormat::Gif, 0, 0},
      {"JPEG after an application segment and fill bytes", JpegHead(60000, 50), PictureFormat::Jpeg,
       60000, 50},
      {"PNG cut inside its header", PngHead(1, 1).substr(0, 20), std::nullopt, 0, 0},
      {"GIF without an image", "GIF87a" + Le16(1) + Le16(1) + std::string(3, '\0') + "\x3B",
       std::nullopt, 0, 0},
      {"JPEG whose image data comes before any frame", std::string("\xFF\xD8\xFF\xDA\0\x02", 6),
       std::nullopt, 0, 0},
      {"another format (PNM)", "P6\n2 2\n255\n" + std::string(12, '\0'), std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.bytes);
    std::optional<PictureHeader> h = ReadPictureHeader(in);
    ASSERT_EQ(h.has_value(), c.format.has_value());
    if (!h) continue;
    EXPECT_EQ(h->Format, *c.format);
    EXPECT_EQ(h->W, c.w);
    EXPECT_EQ(h->H, c.h);
  }
}

TEST(PictureLimits, SidesUpTo16384AndUpTo64MillionPixels) {
  struct Case {
    int64_t w, h;
    bool fits;
  };
  const Case cases[] = {
      {16384, 1, true},    {16385, 1, false},   {1, 16385, false},    {8000, 8000, true},
      {8000, 8001, false}, {16384, 3906, true}, {16384, 3907, false}, {int64_t{1} << 31, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(PictureFits({PictureFormat::Png, c.w, c.h}), c.fits);
  }
}

TEST(PictureLimits, FilesAreRefusedFromTheHeaderOrDecodedInTheirOwnFormat) {
  struct Case {
    const char* name;
    std::string bytes;
    PictureLoad result;
    const char* phrase;  // in the error
  };
  const Case cases[] = {
      {"PNG claiming 30000 x 30000", PngHead(30000, 30000), PictureLoad::TooLarge, "30000 x 30000"},
      {"BMP claiming 20000 rows", BmpHead(4, 20000), PictureLoad::TooLarge, "4 x 20000"},
      {"GIF whose first image is too wide", GifHead(10, 20000, 9), PictureLoad::TooLarge,
       "20000 x 9"},
      {"JPEG claiming 60000 x 50", JpegHead(60000, 50), PictureLoad::TooLarge, "60000 x 50"},
      {"PNG claiming no width", PngHead(0, 5), PictureLoad::NotAPicture, "not a PNG"},
      {"PNG header that fits, nothing after it", PngHead(64, 64), PictureLoad::NotAPicture, ""},
      {"another format (PNM)", "P6\n2 2\n255\n" + std::string(12, '\0'), PictureLoad::NotAPicture,
       "not a PNG, BMP, GIF or JPEG picture"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Str() + "/picture";
    WriteFile(path, c.bytes);
    Surface out;
    std::string error;
    EXPECT_EQ(ReadPictureFile(path, out, error), c.result);
    EXPECT_NE(error.find(c.phrase), std::string::npos) << error;
    EXPECT_TRUE(out.Px.empty());
  }
  // Found by fuzzing: an image of no height, then a larger one the decoder took.
  Surface out;
  std::string error;
  EXPECT_EQ(ReadPictureFile(SourcePath("fuzz/corpus/picture_fuzz/crash_gif_empty_first_image.gif"),
                            out, error),
            PictureLoad::NotAPicture);
  // Found by fuzzing: an image with an impossible code size, after which
  // the decoder scans the data for blocks and meets a huge image.
  EXPECT_EQ(
      ReadPictureFile(SourcePath("fuzz/corpus/picture_fuzz/gif_bad_code_size_then_huge_image.gif"),
                      out, error),
      PictureLoad::NotAPicture);
  // Small pictures of each format still load at their own size.
  for (const char* name : {"small.png", "small.bmp", "small_core.bmp", "small.gif", "small.jpg"}) {
    SCOPED_TRACE(name);
    Surface out;
    std::string error;
    EXPECT_EQ(
        ReadPictureFile(SourcePath(std::string("fuzz/corpus/picture_fuzz/") + name), out, error),
        PictureLoad::Loaded)
        << error;
    EXPECT_GE(out.W, 4);
    EXPECT_GE(out.H, 3);
  }
}

}  // namespace
}  // namespace hop
