/*
 * Maps physical keys to the program's key codes through one table built at compile time: every SDL
 * scancode starts at -1, ranges of letters, digits, function keys and keypad digits are filled by
 * their offset from the first key, and the named keys are written last. VirtualKeyOfScancode reads
 * that table, GenericVirtualKey gives the side-less partner of a sided modifier, and ScancodeNamed
 * asks SDL for a scancode by its key name.
 */
#include "platform/sdl/key_map.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <array>

#include "core/virtual_keys.h"

namespace hop {

namespace {

// One scancode with the code it gives; several scancodes may give the same code.
struct KeyPair {
  SDL_Scancode Scancode;
  int Vk;
};

// Written after the range fills, so an entry here wins over them for the same scancode. Some codes
// come from two keys: both enter keys give Enter, and the non-US hash and yen keys both give
// Backslash.
constexpr KeyPair NamedKeys[] = {
    {SDL_SCANCODE_RETURN, vk::Enter},
    {SDL_SCANCODE_ESCAPE, vk::Escape},
    {SDL_SCANCODE_BACKSPACE, vk::Backspace},
    {SDL_SCANCODE_TAB, vk::Tab},
    {SDL_SCANCODE_SPACE, vk::Space},
    {SDL_SCANCODE_MINUS, vk::Minus},
    {SDL_SCANCODE_EQUALS, vk::Equals},
    {SDL_SCANCODE_LEFTBRACKET, vk::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, vk::RightBracket},
    {SDL_SCANCODE_BACKSLASH, vk::Backslash},
    // The ISO key beside Enter sits where the US backslash key is.
    {SDL_SCANCODE_NONUSHASH, vk::Backslash},
    {SDL_SCANCODE_SEMICOLON, vk::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, vk::Apostrophe},
    {SDL_SCANCODE_GRAVE, vk::Grave},
    {SDL_SCANCODE_COMMA, vk::Comma},
    {SDL_SCANCODE_PERIOD, vk::Period},
    {SDL_SCANCODE_SLASH, vk::Slash},
    {SDL_SCANCODE_CAPSLOCK, vk::CapsLock},
    {SDL_SCANCODE_PRINTSCREEN, vk::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, vk::ScrollLock},
    {SDL_SCANCODE_PAUSE, vk::Pause},
    {SDL_SCANCODE_INSERT, vk::Insert},
    {SDL_SCANCODE_HOME, vk::Home},
    {SDL_SCANCODE_PAGEUP, vk::PageUp},
    {SDL_SCANCODE_DELETE, vk::Delete},
    {SDL_SCANCODE_END, vk::End},
    {SDL_SCANCODE_PAGEDOWN, vk::PageDown},
    {SDL_SCANCODE_RIGHT, vk::Right},
    {SDL_SCANCODE_LEFT, vk::Left},
    {SDL_SCANCODE_DOWN, vk::Down},
    {SDL_SCANCODE_UP, vk::Up},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::NumLock},
    {SDL_SCANCODE_KP_DIVIDE, vk::NumpadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, vk::NumpadMultiply},
    {SDL_SCANCODE_KP_MINUS, vk::NumpadSubtract},
    {SDL_SCANCODE_KP_PLUS, vk::NumpadAdd},
    {SDL_SCANCODE_KP_ENTER, vk::Enter},
    {SDL_SCANCODE_KP_0, vk::Numpad0},
    {SDL_SCANCODE_KP_PERIOD, vk::NumpadDecimal},
    {SDL_SCANCODE_NONUSBACKSLASH, vk::Oem102},
    {SDL_SCANCODE_APPLICATION, vk::Applications},
    // Japanese keyboards: the ro key, the yen key, henkan and muhenkan.
    {SDL_SCANCODE_INTERNATIONAL1, vk::Oem102},
    {SDL_SCANCODE_INTERNATIONAL3, vk::Backslash},
    {SDL_SCANCODE_INTERNATIONAL4, vk::Convert},
    {SDL_SCANCODE_INTERNATIONAL5, vk::NonConvert},
    {SDL_SCANCODE_LCTRL, vk::LeftControl},
    {SDL_SCANCODE_LSHIFT, vk::LeftShift},
    {SDL_SCANCODE_LALT, vk::LeftAlt},
    {SDL_SCANCODE_LGUI, vk::LeftWindows},
    {SDL_SCANCODE_RCTRL, vk::RightControl},
    {SDL_SCANCODE_RSHIFT, vk::RightShift},
    {SDL_SCANCODE_RALT, vk::RightAlt},
    {SDL_SCANCODE_RGUI, vk::RightWindows},
};

// Letters and digits take their upper-case character values, so SDL_SCANCODE_A + 2 gets 'C' and
// SDL_SCANCODE_1 + 4 gets '5'.
constexpr std::array<short, SDL_NUM_SCANCODES> BuildTable() {
  std::array<short, SDL_NUM_SCANCODES> t{};
  t.fill(-1);
  for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<short>('A' + i);
  // SDL orders the digit row 1..9, 0.
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<short>('1' + i);
  // Set on its own because 0 follows 9 in SDL's order.
  t[SDL_SCANCODE_0] = '0';
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<short>(vk::F1 + i);
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<short>(vk::F13 + i);
  // Keypad 0 follows keypad 9 as the digit row does, so it comes from NamedKeys instead.
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<short>(vk::Numpad1 + i);
  for (const KeyPair& k : NamedKeys) t[k.Scancode] = static_cast<short>(k.Vk);
  return t;
}

// Built once at compile time, so each lookup is a single index.
constexpr std::array<short, SDL_NUM_SCANCODES> Table = BuildTable();

}  // namespace

int VirtualKeyOfScancode(int scancode) {
  // A negative or too large scancode gives -1 instead of reading outside the table.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return -1;
  return Table[scancode];
}

int GenericVirtualKey(int vk) {
  // Only the six sided modifiers have a partner; any other code, -1 included, gives -1.
  switch (vk) {
    case vk::LeftShift:
    case vk::RightShift:
      return vk::Shift;
    case vk::LeftControl:
    case vk::RightControl:
      return vk::Control;
    case vk::LeftAlt:
    case vk::RightAlt:
      return vk::Alt;
    default:
      return -1;
  }
}

int ScancodeNamed(const std::string& name) {
  // SDL returns SDL_SCANCODE_UNKNOWN, which is 0, for a name it does not know.
  return static_cast<int>(SDL_GetScancodeFromName(name.c_str()));
}

}  // namespace hop
