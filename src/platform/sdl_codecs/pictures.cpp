/*
 * Loads pictures into the program's Surface and writes Surfaces out as PNG files. A file is read
 * whole under a size limit and its header is checked. Then the SDL_image decoder for that format,
 * or DecodeGif for GIFs, decodes the bytes, and CopyPixels moves them into the Surface band by
 * band. Saving goes the other way: the Surface is copied into an RGB24 SDL surface and encoded
 * into memory through GrowingBytes. Only after that is the file replaced. SaveScreenshotIn builds
 * the file's name from the cleaned title and the local time before saving.
 */
#include "platform/pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/paths.h"
#include "platform/common/gif_picture.h"
#include "platform/files.h"
#include "platform/system.h"

namespace hop {

namespace {

// The decoder's picture into `out`, a band of rows at a time through a small
// RGBA surface: only the decoder's picture and the program's copy are ever
// whole at once. Copied as a conversion copies, colour for colour: no
// blending with the band, and no colour key leaving pixels out.
bool CopyPixels(SDL_Surface* raw, Surface& out, std::string& error) {
  constexpr int kBandRows = 64;
  // The band is as wide as the picture and at most 64 rows tall. A picture of 100 rows is copied
  // in two passes: rows 0 to 63, then rows 64 to 99.
  SDL_Surface* band = SDL_CreateRGBSurfaceWithFormat(0, raw->w, std::min(kBandRows, raw->h), 32,
                                                     SDL_PIXELFORMAT_RGBA32);
  if (!band) {
    error = SDL_GetError();
    return false;
  }
  // Without these, a blit would blend by the decoder's alpha or skip keyed pixels, and those band
  // pixels would keep their earlier contents.
  SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
  SDL_SetColorKey(raw, SDL_FALSE, 0);
  out.Resize(raw->w, raw->h);
  bool ok = true;
  for (int top = 0; ok && top < raw->h; top += band->h) {
    SDL_Rect from{0, top, raw->w, std::min(band->h, raw->h - top)};
    SDL_Rect to{0, 0, from.w, from.h};
    // The band stays locked only while its rows are read. Its fourth byte, alpha, is dropped,
    // since a Colour holds none.
    ok = SDL_BlitSurface(raw, &from, band, &to) == 0 && SDL_LockSurface(band) == 0;
    if (!ok) {
      error = SDL_GetError();
      break;
    }
    for (int y = 0; y < from.h; ++y) {
      const Uint8* row =
          static_cast<const Uint8*>(band->pixels) + static_cast<size_t>(y) * band->pitch;
      for (int x = 0; x < raw->w; ++x) {
        out.At(x, top + y) = Rgb(row[4 * x], row[4 * x + 1], row[4 * x + 2]);
      }
    }
    SDL_UnlockSurface(band);
  }
  SDL_FreeSurface(band);
  return ok;
}

// Decodes with the decoder of the format the header named, so that the
// checked header and the decoded picture are the same.
PictureLoad Decode(SDL_RWops* rw, std::istream& head, Surface& out, std::string& error) {
  // The header is read from `head`, a separate stream over the same bytes, so `rw` is untouched
  // when an SDL decoder gets it.
  std::optional<PictureHeader> h = ReadPictureHeader(head);
  // A zero or negative size counts as no picture, not as too large.
  if (!h || h->W < 1 || h->H < 1) {
    error = "not a PNG, BMP, GIF or JPEG picture";
    return PictureLoad::NotAPicture;
  }
  if (!PictureFits(*h)) {
    error = std::to_string(h->W) + " x " + std::to_string(h->H);
    return PictureLoad::TooLarge;
  }
  if (!ScansFit(*h)) {
    // The count quoted is the smaller of MaxJpegScans and the number of W x H scans that fit in
    // MaxJpegScanPixels. W and H are at least 1 here, so the division is defined.
    error = "a JPEG of " + std::to_string(h->Scans) + " scans; at most " +
            std::to_string(std::min(MaxJpegScans, MaxJpegScanPixels / (h->W * h->H))) +
            " are decoded at its size";
    return PictureLoad::NotAPicture;
  }
  SDL_Surface* raw = nullptr;
  switch (h->Format) {
    case PictureFormat::Png:
      raw = IMG_LoadPNG_RW(rw);
      break;
    case PictureFormat::Bmp:
      raw = IMG_LoadBMP_RW(rw);
      break;
    case PictureFormat::Gif:
      // GIFs bypass SDL_image and the band copy: DecodeGif reads the stream `head`, not `rw`, and
      // fills `out` itself.
      return DecodeGif(head, out, error);
    case PictureFormat::Jpeg:
      raw = IMG_LoadJPG_RW(rw);
      break;
  }
  if (!raw) {
    error = IMG_GetError();
    return PictureLoad::NotAPicture;
  }
  // Into `out` itself: a picture it held before is not kept beside the new one.
  const bool copied = CopyPixels(raw, out, error);
  SDL_FreeSurface(raw);
  if (!copied) {
    // A failed copy leaves `out` empty rather than half filled.
    out = Surface();
    return PictureLoad::NotAPicture;
  }
  return PictureLoad::Loaded;
}

}  // namespace

PictureLoad ReadPictureFile(const std::string& path, Surface& out, std::string& error) {
  std::string bytes;
  uint64_t size = 0;
  // `size` is passed to FileReadProblem together with the limit, which uses them to word the
  // error.
  const FileRead read = ReadFileBounded(path, MaxPictureFileBytes, bytes, &size);
  if (read != FileRead::Read) {
    error = FileReadProblem(read, size, MaxPictureFileBytes);
    return PictureLoad::NotAPicture;
  }
  return DecodePicture(bytes, out, error);
}

PictureLoad DecodePicture(const std::string& bytes, Surface& out, std::string& error) {
  std::istringstream head(bytes);
  // `rw` reads `bytes` in place, so it is closed before this function returns.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    error = SDL_GetError();
    return PictureLoad::NotAPicture;
  }
  PictureLoad result = Decode(rw, head, out, error);
  SDL_RWclose(rw);
  return result;
}

bool LoadPictureFile(const std::string& path, Surface& out, std::string& error) {
  return ReadPictureFile(path, out, error) == PictureLoad::Loaded;
}

namespace {

// An SDL stream that appends what is written to a string, so that a picture
// is encoded whole before any of it reaches a file.
struct GrowingBytes {
  // Each call appends size * count bytes and reports every item as written.
  static size_t Write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* bytes = static_cast<std::string*>(rw->hidden.unknown.data1);
    bytes->append(static_cast<const char*>(data), size * count);
    return count;
  }
  static Sint64 Size(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
  }
  // Any seek, whatever its offset and origin, answers with the current length.
  static Sint64 Seek(SDL_RWops* rw, Sint64, int) { return Size(rw); }
  // Frees only the SDL_RWops; the string belongs to the caller.
  static int Close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
  }
};

}  // namespace

bool EncodePng(const Surface& s, std::string& bytes) {
  // Three bytes per pixel, in red, green, blue order, so the PNG carries no alpha.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s.W, s.H, 24, SDL_PIXELFORMAT_RGB24);
  if (!out) return false;
  SDL_LockSurface(out);
  for (int y = 0; y < s.H; ++y) {
    Uint8* row = static_cast<Uint8*>(out->pixels) + static_cast<size_t>(y) * out->pitch;
    for (int x = 0; x < s.W; ++x) {
      Colour c = s.At(x, y);
      row[3 * x] = static_cast<Uint8>(RedOf(c));
      row[3 * x + 1] = static_cast<Uint8>(GreenOf(c));
      row[3 * x + 2] = static_cast<Uint8>(BlueOf(c));
    }
  }
  SDL_UnlockSurface(out);
  std::string encoded;
  SDL_RWops* rw = SDL_AllocRW();
  bool ok = rw != nullptr;
  if (ok) {
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &encoded;
    rw->write = GrowingBytes::Write;
    rw->size = GrowingBytes::Size;
    rw->seek = GrowingBytes::Seek;
    rw->close = GrowingBytes::Close;
    // The third argument makes IMG_SavePNG_RW close `rw` when it is done, which runs
    // GrowingBytes::Close, so `rw` is not freed here.
    ok = IMG_SavePNG_RW(out, rw, 1) == 0;
  }
  SDL_FreeSurface(out);
  // When encoding fails, `bytes` keeps what it held.
  if (ok) bytes = std::move(encoded);
  return ok;
}

bool SavePng(const std::string& path, const Surface& s) {
  std::string bytes;
  if (!EncodePng(s, bytes)) return false;
  try {
    // The whole PNG is in memory before the file is touched. A throw from the replacement becomes
    // a false result.
    ReplaceFileAtomically(path, bytes);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::string SafeFileName(const std::string& title) {
  std::string name;
  for (unsigned char c : title) {
    // Bytes of 0x80 and above pass unchanged, so UTF-8 titles keep their characters. Control
    // bytes, DEL and the characters Windows forbids in names become '_'. For example, "  ..a/b? "
    // ends as "a_b_" after the trimming below.
    bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
               c == '"' || c == '<' || c == '>' || c == '|';
    name += bad ? '_' : static_cast<char>(c);
  }
  // No hidden file, no "." or "..", no name of spaces only.
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > 120) name.resize(120);  // room for the time within a name's 255 bytes
  // A title that trims to nothing gets a fixed name.
  return name.empty() ? "Hopscape" : name;
}

bool SaveScreenshotIn(const std::string& folder, const std::string& title, const Surface& s,
                      MessageText& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code overloads report failure instead of throwing. A path that exists as a file
  // fails the is_directory check.
  fs::create_directories(PathOf(folder), ec);
  if (ec || !fs::is_directory(PathOf(folder), ec)) {
    error = Say("cannot make the folder {0}", {Value(ShownPath(folder))});
    return false;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // These are the milliseconds within the second, 0 to 999, written below as three digits (7
  // becomes ".007"), so shots taken in the same second still get different names.
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03d", static_cast<int>(millis.count()));
  std::string base = TextOf(PathOf(folder) / PathOf(SafeFileName(title) + " " + stamp + ms));
  std::string path = base + ".png";
  // Tries base.png, then base (2).png up to base (1000).png. A failing existence check counts as
  // taken, so a folder that cannot be checked ends in the error below instead of being written
  // over.
  for (int n = 2; fs::exists(PathOf(path), ec) || ec; ++n) {
    if (n > 1000) {
      error = Say("no free file name in {0}", {Value(ShownPath(folder))});
      return false;
    }
    path = base + " (" + std::to_string(n) + ").png";
  }
  if (!SavePng(path, s)) {
    error = Say("cannot write {0}", {Value(ShownPath(path))});
    return false;
  }
  return true;
}

}  // namespace hop
