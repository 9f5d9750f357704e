// Virtual-key codes (0..255), the numbers the settings file stores and the
// key gates are indexed by. Letters and digits are their own ASCII codes.
#pragma once

#include <array>
#include <cstdint>

namespace hop::vk {

constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Shift = 16;
constexpr int Control = 17;
constexpr int Alt = 18;
constexpr int Pause = 19;
constexpr int CapsLock = 20;
constexpr int Convert = 28;
constexpr int NonConvert = 29;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int PageUp = 33;
constexpr int PageDown = 34;
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int PrintScreen = 44;
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int LeftWindows = 91;
constexpr int RightWindows = 92;
constexpr int Applications = 93;
constexpr int Numpad0 = 96;
constexpr int Numpad1 = 97;
constexpr int NumpadMultiply = 106;
constexpr int NumpadAdd = 107;
constexpr int NumpadSubtract = 109;
constexpr int NumpadDecimal = 110;
constexpr int NumpadDivide = 111;
constexpr int F1 = 112;
constexpr int F13 = 124;
constexpr int NumLock = 144;
constexpr int ScrollLock = 145;
constexpr int LeftShift = 160;
constexpr int RightShift = 161;
constexpr int LeftControl = 162;
constexpr int RightControl = 163;
constexpr int LeftAlt = 164;
constexpr int RightAlt = 165;
constexpr int Semicolon = 186;  // the US layout's names for the punctuation keys
constexpr int Equals = 187;
constexpr int Comma = 188;
constexpr int Minus = 189;
constexpr int Period = 190;
constexpr int Slash = 191;
constexpr int Grave = 192;
constexpr int LeftBracket = 219;
constexpr int Backslash = 220;
constexpr int RightBracket = 221;
constexpr int Apostrophe = 222;
constexpr int Oem102 = 226;  // the extra key beside the left Shift (ISO), ro (Japanese)

}  // namespace hop::vk

namespace hop {

// The eight bound keys a new settings file holds, in its order: jump
// (Space), spare (X), left, right, down, up, pause (Q), save (R).
constexpr std::array<int16_t, 8> DefaultGameKeys = {vk::Space, 'X',    vk::Left, vk::Right,
                                                    vk::Down,  vk::Up, 'Q',      'R'};

}  // namespace hop
