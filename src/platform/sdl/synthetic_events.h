// Input injected into the desktop backend's event queue, as if it came from
// the window system: lets tests drive the real event handling.
#pragma once

#include <string>

namespace hop {

enum SyntheticModifier { NoModifier = 0, AltHeld = 1, CtrlHeld = 2 };

// Each returns false when the event could not be queued.
bool PushSyntheticKey(int scancode, bool down, int modifiers = NoModifier);
bool PushSyntheticDrop(const std::string& path);
bool PushSyntheticFocus(bool gained);
bool PushSyntheticCloseBox();

// A gamepad made up inside SDL (no hardware): attached, its controls set,
// detached. The backend sees it as a hot-plugged game controller.
enum class VirtualPadControl { South, East, Start, Back, Left, Right, Up, Down };
bool AttachVirtualPad();
bool SetVirtualPad(VirtualPadControl control, bool down);
bool SetVirtualPadStick(int x, int y);  // the left stick, -32768..32767
void DetachVirtualPad();

}  // namespace hop
