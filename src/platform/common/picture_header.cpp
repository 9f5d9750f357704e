#include <algorithm>
#include <cstring>

#include "platform/pictures.h"

namespace hop {

namespace {

// Reads exactly n bytes at `at`; false when the file ends first.
bool ReadAt(std::istream& in, uint64_t at, uint8_t* out, size_t n) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

uint32_t Le16(const uint8_t* b) { return b[0] | static_cast<uint32_t>(b[1]) << 8; }
uint32_t Le32(const uint8_t* b) { return Le16(b) | Le16(b + 2) << 16; }
uint32_t Be16(const uint8_t* b) { return static_cast<uint32_t>(b[0]) << 8 | b[1]; }
uint32_t Be32(const uint8_t* b) { return Be16(b) << 16 | Be16(b + 2); }

std::optional<PictureHeader> PngHeader(std::istream& in) {
  uint8_t b[24];
  if (!ReadAt(in, 0, b, sizeof b) || std::memcmp(b + 12, "IHDR", 4) != 0) return std::nullopt;
  return PictureHeader{PictureFormat::Png, Be32(b + 16), Be32(b + 20)};
}

std::optional<PictureHeader> BmpHeader(std::istream& in) {
  uint8_t b[26];
  if (!ReadAt(in, 0, b, 22)) return std::nullopt;
  uint32_t infoSize = Le32(b + 14);
  if (infoSize == 12) return PictureHeader{PictureFormat::Bmp, Le16(b + 18), Le16(b + 20)};
  if (!ReadAt(in, 0, b, sizeof b)) return std::nullopt;
  // Signed: a negative height stores the rows top-down.
  int64_t w = static_cast<int32_t>(Le32(b + 18));
  int64_t h = static_cast<int32_t>(Le32(b + 22));
  return PictureHeader{PictureFormat::Bmp, w < 0 ? -w : w, h < 0 ? -h : h};
}

// The logical screen and every image in the file: the decoder passes over
// images it cannot use (one of no size, say) and takes a later one, so the
// largest counts. A file whose blocks cannot be walked is not taken.
std::optional<PictureHeader> GifHeader(std::istream& in) {
  uint8_t b[13];
  if (!ReadAt(in, 0, b, sizeof b)) return std::nullopt;
  PictureHeader h{PictureFormat::Gif, Le16(b + 6), Le16(b + 8)};
  uint64_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  bool image = false;
  // Sub-blocks, each led by its size, up to an empty one.
  auto skipBlocks = [&in, &at]() {
    for (;;) {
      uint8_t size = 0;
      if (!ReadAt(in, at, &size, 1)) return false;
      at += 1 + size;
      if (size == 0) return true;
    }
  };
  for (;;) {
    uint8_t kind = 0;
    if (!ReadAt(in, at, &kind, 1)) break;  // a file cut short: what was seen counts
    if (kind == 0x3B) break;               // the trailer
    if (kind == 0x21) {
      at += 2;  // introducer and label
      if (!skipBlocks()) break;
      continue;
    }
    if (kind != 0x2C) return std::nullopt;
    uint8_t d[10];
    if (!ReadAt(in, at + 1, d, 9)) break;
    const uint32_t w = Le16(d + 4), ht = Le16(d + 6);
    if (w == 0 || ht == 0) return PictureHeader{PictureFormat::Gif, 0, 0};  // not a picture
    h.W = std::max<int64_t>(h.W, w);
    h.H = std::max<int64_t>(h.H, ht);
    image = true;
    at += 10;
    if (d[8] & 0x80) at += 3u << ((d[8] & 7) + 1);
    at += 1;  // the code size
    if (!skipBlocks()) break;
  }
  if (!image) return std::nullopt;
  return h;
}

// Markers up to the first start-of-frame, skipping the other segments.
std::optional<PictureHeader> JpegHeader(std::istream& in) {
  uint64_t at = 2;
  for (;;) {
    uint8_t m[2];
    if (!ReadAt(in, at, m, 2)) return std::nullopt;
    if (m[0] != 0xFF) return std::nullopt;
    if (m[1] == 0xFF) {  // fill byte
      at += 1;
      continue;
    }
    at += 2;
    uint8_t marker = m[1];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before a frame
    uint8_t s[7];
    if (!ReadAt(in, at, s, 2)) return std::nullopt;
    uint32_t length = Be16(s);
    if (length < 2) return std::nullopt;
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (!ReadAt(in, at, s, sizeof s)) return std::nullopt;
      return PictureHeader{PictureFormat::Jpeg, Be16(s + 5), Be16(s + 3)};
    }
    at += length;
  }
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(std::istream& in) {
  uint8_t magic[8];
  if (!ReadAt(in, 0, magic, 2)) return std::nullopt;
  if (magic[0] == 'B' && magic[1] == 'M') return BmpHeader(in);
  if (magic[0] == 0xFF && magic[1] == 0xD8) return JpegHeader(in);
  if (!ReadAt(in, 0, magic, sizeof magic)) return std::nullopt;
  if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return PngHeader(in);
  if (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0) {
    return GifHeader(in);
  }
  return std::nullopt;
}

bool PictureFits(const PictureHeader& h) {
  return h.W <= MaxPictureSide && h.H <= MaxPictureSide && h.W * h.H <= MaxPicturePixels;
}

}  // namespace hop
