#include "platform/picture_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hop {

namespace {

// Reads exactly n bytes at `at`; false when the file ends first.
bool ReadAt(std::istream& in, uint64_t at, uint8_t* out, size_t n) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

// The widest LZW code: an image that asks for more is not decoded.
constexpr uint8_t MaxLzwCodeBits = 12;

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

// The logical screen and the image the decoder takes (gif_picture.cpp),
// found by the decoder's own walk over the blocks: the first image counts,
// later ones are never decoded. A file whose first image has no size or an
// impossible code size is not a picture, nor is one whose blocks cannot be
// walked.
std::optional<PictureHeader> GifHeader(std::istream& in) {
  uint8_t b[13];
  if (!ReadAt(in, 0, b, sizeof b)) return std::nullopt;
  PictureHeader h{PictureFormat::Gif, Le16(b + 6), Le16(b + 8)};
  const PictureHeader notAPicture{PictureFormat::Gif, 0, 0};
  uint64_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  // One sub-block, led by its size; the size, or nothing at the end of the file.
  auto skipBlock = [&in, &at]() -> std::optional<uint8_t> {
    uint8_t size = 0;
    if (!ReadAt(in, at, &size, 1)) return std::nullopt;
    at += 1 + size;
    return size;
  };
  // Sub-blocks up to an empty one.
  auto skipBlocks = [&skipBlock]() {
    for (;;) {
      std::optional<uint8_t> size = skipBlock();
      if (!size) return false;
      if (*size == 0) return true;
    }
  };
  for (;;) {
    uint8_t kind = 0;
    if (!ReadAt(in, at, &kind, 1)) return std::nullopt;  // no image before the end
    if (kind == 0x3B) return std::nullopt;               // the trailer, and no image
    if (kind == 0x21) {
      uint8_t label = 0;
      if (!ReadAt(in, at + 1, &label, 1)) return std::nullopt;
      at += 2;
      // A graphic control's first block is taken whatever its size, an
      // empty one included, before the terminator is looked for (as the
      // picture library's reader does, so that both read a file alike).
      if (label == 0xF9 && !skipBlock()) return std::nullopt;
      if (!skipBlocks()) return std::nullopt;
      continue;
    }
    if (kind != 0x2C) return std::nullopt;
    uint8_t d[9];
    if (!ReadAt(in, at + 1, d, sizeof d)) return std::nullopt;
    const uint32_t w = Le16(d + 4), ht = Le16(d + 6);
    at += 10;
    if (d[8] & 0x80) at += 3u << ((d[8] & 7) + 1);
    // A file that ends here decodes to nothing; its size is what it claims.
    uint8_t codeSize = 0;
    bool cut = !ReadAt(in, at, &codeSize, 1);
    if (w == 0 || ht == 0 || (!cut && codeSize > MaxLzwCodeBits)) return notAPicture;
    h.W = std::max<int64_t>(h.W, w);
    h.H = std::max<int64_t>(h.H, ht);
    return h;
  }
}

// Every FF DA byte pair of the file. A scan starts with one, and inside a
// scan's data a 0xFF byte is followed by 0 or a marker, so no decoder finds
// more scans than this, however it walks the segments.
int64_t JpegScans(std::istream& in) {
  in.clear();
  in.seekg(0);
  std::vector<char> block(64 * 1024);
  int64_t scans = 0;
  bool afterFF = false;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto n = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<uint8_t>(block[i]);
      if (afterFF && c == 0xDA) ++scans;
      afterFF = c == 0xFF;
    }
  }
  return scans;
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
      return PictureHeader{PictureFormat::Jpeg, Be16(s + 5), Be16(s + 3), JpegScans(in)};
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

bool ScansFit(const PictureHeader& h) {
  if (h.Format != PictureFormat::Jpeg) return true;
  return h.Scans <= MaxJpegScans && h.Scans * std::max<int64_t>(1, h.W * h.H) <= MaxJpegScanPixels;
}

}  // namespace hop
