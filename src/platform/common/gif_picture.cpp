#include "platform/common/gif_picture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hop {

namespace {

// The widest LZW code a GIF may use, and so the size of the string table.
constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;

struct Rgb8 {
  uint8_t R = 0, G = 0, B = 0;
};

// Reads the file front to back, as the blocks come.
class Bytes {
 public:
  explicit Bytes(std::istream& in) : in_(*in.rdbuf()) {}
  bool Get(uint8_t& b) {
    const int c = in_.sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    b = static_cast<uint8_t>(c);
    return true;
  }
  bool Skip(size_t n) {
    for (uint8_t b = 0; n > 0; --n) {
      if (!Get(b)) return false;
    }
    return true;
  }
  // Sub-blocks, each led by its size, up to an empty one.
  bool SkipBlocks() {
    for (;;) {
      uint8_t size = 0;
      if (!Get(size)) return false;
      if (size == 0) return true;
      if (!Skip(size)) return false;
    }
  }
  bool ReadTable(int entries, std::array<Rgb8, 256>& table) {
    for (int i = 0; i < entries; ++i) {
      if (!Get(table[i].R) || !Get(table[i].G) || !Get(table[i].B)) return false;
    }
    return true;
  }

 private:
  std::streambuf& in_;
};

// The image's codes, least significant bit first, across its sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(Bytes& bytes) : bytes_(bytes) {}
  // The next code of `width` bits; false at the end of the image's data.
  bool Next(int width, int& code) {
    while (bitCount_ < width) {
      if (left_ == 0) {
        if (ended_) return false;
        uint8_t size = 0;
        if (!bytes_.Get(size) || size == 0) {
          ended_ = true;
          return false;
        }
        left_ = size;
      }
      uint8_t b = 0;
      if (!bytes_.Get(b)) {
        ended_ = true;
        return false;
      }
      --left_;
      bits_ |= static_cast<uint32_t>(b) << bitCount_;
      bitCount_ += 8;
    }
    code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return true;
  }

 private:
  Bytes& bytes_;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  int left_ = 0;
  bool ended_ = false;
};

// Rows in the order the data gives them: top to bottom, or in the four
// passes of an interlaced image.
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
  int Row() const { return row_; }
  bool Done() const { return row_ >= height_; }
  void Advance() {
    if (!interlaced_) {
      ++row_;
      return;
    }
    static constexpr int Step[4] = {8, 8, 4, 2};
    static constexpr int Start[4] = {0, 4, 2, 1};
    row_ += Step[pass_];
    while (row_ >= height_ && pass_ < 3) {
      ++pass_;
      row_ = Start[pass_];
    }
  }

 private:
  int height_;
  bool interlaced_;
  int row_ = 0;
  int pass_ = 0;
};

// What comes before the first image's data.
struct ImageHead {
  int W = 0, H = 0;
  bool Interlaced = false;
  uint8_t MinBits = 0;  // the LZW code size
  std::array<Rgb8, 256> Colours{};
};

// Passes over the extensions to the first image's descriptor, `d`. A
// graphic control's first block is taken whatever its size, as the header
// check walks it. The fault, or null.
const char* SkipToImage(Bytes& in, uint8_t (&d)[9]) {
  for (;;) {
    uint8_t kind = 0;
    if (!in.Get(kind) || kind == 0x3B) return "the GIF file holds no image";
    if (kind == 0x21) {
      uint8_t label = 0, size = 0;
      if (!in.Get(label)) return "the GIF file ends in an extension";
      if (label == 0xF9 && (!in.Get(size) || !in.Skip(size))) {
        return "the GIF file ends in an extension";
      }
      if (!in.SkipBlocks()) return "the GIF file ends in an extension";
      continue;
    }
    if (kind != 0x2C) return "the GIF file has a block of no known kind";
    for (uint8_t& b : d) {
      if (!in.Get(b)) return "the GIF file ends in an image header";
    }
    return nullptr;
  }
}

// Reads up to the first image's data. The fault, or null.
const char* ReadImageHead(Bytes& in, ImageHead& image) {
  uint8_t screen[13];
  for (uint8_t& b : screen) {
    if (!in.Get(b)) return "the GIF file ends in its header";
  }
  // Colours no table gives are black; indices beyond the table are white,
  // as in an 8-bit picture's fresh palette.
  std::array<Rgb8, 256> global{};
  const bool hasGlobal = screen[10] & 0x80;
  const int globalEntries = 2 << (screen[10] & 7);
  if (hasGlobal && !in.ReadTable(globalEntries, global)) {
    return "the GIF file ends in its colour table";
  }
  uint8_t d[9];
  if (const char* fault = SkipToImage(in, d)) return fault;
  image.W = d[4] | d[5] << 8;
  image.H = d[6] | d[7] << 8;
  if (image.W == 0 || image.H == 0) return "the GIF image has no size";
  image.Interlaced = d[8] & 0x40;
  image.Colours.fill(Rgb8{255, 255, 255});
  if (d[8] & 0x80) {
    if (!in.ReadTable(2 << (d[8] & 7), image.Colours))
      return "the GIF file ends in its colour table";
  } else {
    for (int i = 0; i < globalEntries; ++i) image.Colours[i] = hasGlobal ? global[i] : Rgb8{};
  }
  if (!in.Get(image.MinBits)) return "the GIF file ends before its image data";
  if (image.MinBits < 1 || image.MinBits >= MaxCodeBits)
    return "the GIF image has a wrong code size";
  return nullptr;
}

// The image's colour indices from its LZW data, row by row; pixels the
// data does not reach keep index 0, and broken data ends the decoding.
std::vector<uint8_t> DecodeIndices(Bytes& in, const ImageHead& image) {
  const size_t w = static_cast<size_t>(image.W);
  std::vector<uint8_t> pixels(w * static_cast<size_t>(image.H), 0);
  RowOrder rows(image.H, image.Interlaced);
  size_t x = 0;
  auto put = [&](uint8_t index) {
    if (rows.Done()) return;
    pixels[static_cast<size_t>(rows.Row()) * w + x] = index;
    if (++x == w) {
      x = 0;
      rows.Advance();
    }
  };
  // The string table: each entry is an earlier entry and one more index, so
  // no string is longer than the table and none leads back to itself.
  std::array<uint16_t, TableSize> prefix{};
  std::array<uint8_t, TableSize> suffix{}, first{};
  std::array<uint8_t, TableSize> string{};
  const int minBits = image.MinBits, clear = 1 << minBits, end = clear + 1;
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  int next = clear + 2, width = minBits + 1, previous = -1;
  auto emit = [&](int code) {
    int n = 0;
    for (int c = code; c >= clear; c = prefix[c]) string[n++] = suffix[c];
    put(static_cast<uint8_t>(code >= clear ? first[code] : code));
    for (int i = n - 1; i >= 0; --i) put(string[i]);
  };
  CodeReader codes(in);
  int code = 0;
  while (!rows.Done() && codes.Next(width, code)) {
    if (code == clear) {
      next = clear + 2;
      width = minBits + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code > clear) break;  // a first code that names no colour: the data is broken
      emit(code);
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= TableSize)) break;  // broken data
    if (next < TableSize) {
      // The new entry: the previous string and the first index of this one
      // (of the previous one when this code is the entry being made).
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = code == next ? first[previous] : first[code];
      first[next] = first[previous];
      ++next;
      if (next == 1 << width && width < MaxCodeBits) ++width;
    }
    emit(code);
    previous = code;
  }
  return pixels;
}

}  // namespace

PictureLoad DecodeGif(std::istream& file, Surface& out, std::string& error) {
  file.clear();
  file.seekg(0);
  Bytes in(file);
  ImageHead image;
  if (const char* fault = ReadImageHead(in, image)) {
    error = fault;
    return PictureLoad::NotAPicture;
  }
  const std::vector<uint8_t> pixels = DecodeIndices(in, image);
  out.Resize(image.W, image.H);
  for (int y = 0; y < image.H; ++y) {
    for (int x = 0; x < image.W; ++x) {
      const Rgb8 c = image.Colours[pixels[static_cast<size_t>(y) * static_cast<size_t>(image.W) +
                                          static_cast<size_t>(x)]];
      out.At(x, y) = Rgb(c.R, c.G, c.B);
    }
  }
  return PictureLoad::Loaded;
}

}  // namespace hop
