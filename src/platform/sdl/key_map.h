// Physical keys to the program's key codes. Key codes are Windows
// virtual-key numbers because the settings file stores bindings that way;
// keys are taken by position (scancode), as on a US layout, so a binding
// means the same key whatever layout the desktop uses.
#pragma once

#include <string>

namespace hop {

// The virtual-key number of an SDL scancode, or -1 for a key the program
// has no code for. Left and right modifiers give their sided codes (160-165).
int VirtualKeyOfScancode(int scancode);

// The side-less code that also reports a sided modifier (16 shift, 17
// control, 18 alt), or -1 for any other key.
int GenericVirtualKey(int vk);

// The scancode SDL knows by this key name ("A", "Left Shift", "Keypad 0"),
// or 0 when the name is unknown.
int ScancodeNamed(const std::string& name);

}  // namespace hop
