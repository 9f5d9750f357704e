#include "platform/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/clip_text.h"
#include "core/utf8.h"
#include "platform/font_file.h"

namespace hop {

namespace {

// A rendered text as runs of ink: drawing then costs one fill per run.
struct Run {
  int32_t Y, X0, X1;  // pixels X0 <= x < X1 of row Y
};

struct Rendered {
  int W = 0, H = 0;
  std::vector<Run> Runs;
};

// FreeType's library is shared by every renderer: opening and closing faces
// must not overlap when programs run on several threads (the solver's).
std::mutex& FaceLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

struct TextRenderer::Impl {
  std::string File;
  bool TtfUp = false;
  std::map<int, TTF_Font*> Fonts;
  std::map<std::pair<int, std::string>, Rendered> Cache;

  TTF_Font* FontFor(int pixelSize) {
    auto it = Fonts.find(pixelSize);
    if (it != Fonts.end()) return it->second;
    std::lock_guard<std::mutex> lock(FaceLock());
    TTF_Font* f = TTF_OpenFont(File.c_str(), pixelSize);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_MONO);
    Fonts[pixelSize] = f;
    return f;
  }

  const Rendered& Render(int pixelSize, const std::string& text) {
    auto key = std::make_pair(pixelSize, text);
    auto it = Cache.find(key);
    if (it != Cache.end()) return it->second;
    if (Cache.size() > 512) Cache.clear();  // menus and the time line need only a few
    Rendered r;
    TTF_Font* f = FontFor(pixelSize);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = f && !text.empty() ? TTF_RenderUTF8_Solid(f, text.c_str(), white) : nullptr;
    if (s) {
      r.W = s->w;
      r.H = s->h;
      SDL_LockSurface(s);
      for (int y = 0; y < r.H; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < r.W;) {
          if (!row[x]) {
            ++x;
            continue;
          }
          int start = x;
          while (x < r.W && row[x]) ++x;
          r.Runs.push_back({y, start, x});
        }
      }
      SDL_UnlockSurface(s);
      SDL_FreeSurface(s);
    }
    return Cache.emplace(key, std::move(r)).first->second;
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {
  std::lock_guard<std::mutex> lock(FaceLock());
  impl_->File = FindJapaneseFont();
  if (!impl_->File.empty() && (TTF_WasInit() || TTF_Init() == 0)) impl_->TtfUp = true;
}

TextRenderer::~TextRenderer() {
  std::lock_guard<std::mutex> lock(FaceLock());
  for (auto& [size, font] : impl_->Fonts) {
    if (font) TTF_CloseFont(font);
  }
}

bool TextRenderer::Covers(const std::string& utf8) {
  if (!impl_->TtfUp) return true;
  TTF_Font* f = impl_->FontFor(16);
  if (!f) return false;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePointOrReplacement(utf8, i);
    if (!TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) return false;
  }
  return true;
}

void TextRenderer::UseFontFile(const std::string& file) {
  std::lock_guard<std::mutex> lock(FaceLock());
  for (auto& [size, font] : impl_->Fonts) {
    if (font) TTF_CloseFont(font);
  }
  impl_->Fonts.clear();
  impl_->Cache.clear();
  impl_->File = file;
}

void TextRenderer::Draw(Surface& target, int x, int y, int pixelSize, Colour colour,
                        const std::string& utf8) {
  if (!impl_->TtfUp || pixelSize <= 0) return;
  // Nothing past the target's right edge is rendered (a character takes a
  // pixel at least): a title of megabytes costs what a line of the screen does.
  const size_t room = static_cast<size_t>(std::max(0, target.W - x)) + 1;
  const std::string_view text(utf8);
  const Rendered& r = impl_->Render(pixelSize, std::string(text.substr(0, CharStart(text, room))));
  for (const Run& run : r.Runs) {
    int ty = y + run.Y;
    if (ty < 0 || ty >= target.H) continue;
    int a = std::max(0, x + run.X0);
    int b = std::min(target.W, x + run.X1);
    if (a < b) std::fill(&target.At(a, ty), &target.At(a, ty) + (b - a), colour);
  }
}

}  // namespace hop
