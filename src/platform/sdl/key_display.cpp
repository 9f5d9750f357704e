#include "platform/sdl/key_display.h"

#include <array>

namespace hop {

namespace {

constexpr float Cell = 7.0f;  // in the picture's pixels: 14 window pixels at scale 2
constexpr float Left = 4.0f, Top = 204.0f;

// What a key's box shows: an arrow, or the action's sign.
enum class Sign { Up, Down, LeftArrow, RightArrow, Jump, Spare, Pause, Save };

struct KeyBox {
  float X, Y;
  Sign What;
};

// Bound keys in order: jump, spare, left, right, down, up, pause, save.
constexpr std::array<KeyBox, 8> Boxes = {{
    {Left + 30, Top + 4, Sign::Jump},
    {Left + 38, Top + 4, Sign::Spare},
    {Left, Top + 8, Sign::LeftArrow},
    {Left + 16, Top + 8, Sign::RightArrow},
    {Left + 8, Top + 8, Sign::Down},
    {Left + 8, Top, Sign::Up},
    {Left + 46, Top + 4, Sign::Pause},
    {Left + 54, Top + 4, Sign::Save},
}};

void Triangle(SDL_Renderer* r, SDL_Color c, SDL_FPoint a, SDL_FPoint b, SDL_FPoint d) {
  const SDL_Vertex v[3] = {{a, c, {0, 0}}, {b, c, {0, 0}}, {d, c, {0, 0}}};
  SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
}

void Rect(SDL_Renderer* r, float x, float y, float w, float h) {
  const SDL_FRect box{x, y, w, h};
  SDL_RenderFillRectF(r, &box);
}

void DrawSign(SDL_Renderer* r, const KeyBox& k, SDL_Color c) {
  const float x = k.X, y = k.Y, m = Cell / 2, lo = 1.5f, hi = Cell - 1.5f;
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  switch (k.What) {
    case Sign::Up:
    case Sign::Jump:
      return Triangle(r, c, {x + m, y + lo}, {x + hi, y + hi}, {x + lo, y + hi});
    case Sign::Down:
      return Triangle(r, c, {x + lo, y + lo}, {x + hi, y + lo}, {x + m, y + hi});
    case Sign::LeftArrow:
      return Triangle(r, c, {x + hi, y + lo}, {x + hi, y + hi}, {x + lo, y + m});
    case Sign::RightArrow:
      return Triangle(r, c, {x + lo, y + lo}, {x + hi, y + m}, {x + lo, y + hi});
    case Sign::Spare:
      return Rect(r, x + m - 1, y + m - 1, 2, 2);
    case Sign::Pause:
      Rect(r, x + 2, y + lo, 1, hi - lo);
      return Rect(r, x + Cell - 3, y + lo, 1, hi - lo);
    case Sign::Save:
      return Rect(r, x + lo, y + lo, hi - lo, hi - lo);
  }
}

}  // namespace

void DrawHeldKeys(SDL_Renderer* renderer, uint8_t held) {
  // The renderer's colour clears the next frame, the bars beside a
  // fullscreen picture included: it is given back as it was, as the
  // blending is.
  SDL_BlendMode before = SDL_BLENDMODE_NONE;
  SDL_GetRenderDrawBlendMode(renderer, &before);
  Uint8 red = 0, green = 0, blue = 0, alpha = 0;
  SDL_GetRenderDrawColor(renderer, &red, &green, &blue, &alpha);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  for (size_t i = 0; i < Boxes.size(); ++i) {
    const bool on = (held >> i) & 1u;
    const KeyBox& k = Boxes[i];
    // Held: a light box with a dark sign; not held: a dark box, a light sign.
    const SDL_Color box = on ? SDL_Color{255, 255, 255, 170} : SDL_Color{0, 0, 0, 90};
    const SDL_Color sign = on ? SDL_Color{0, 0, 0, 200} : SDL_Color{255, 255, 255, 110};
    SDL_SetRenderDrawColor(renderer, box.r, box.g, box.b, box.a);
    Rect(renderer, k.X, k.Y, Cell, Cell);
    DrawSign(renderer, k, sign);
  }
  SDL_SetRenderDrawBlendMode(renderer, before);
  SDL_SetRenderDrawColor(renderer, red, green, blue, alpha);
}

}  // namespace hop
