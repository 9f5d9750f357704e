// Input injected into the desktop backend's event queue, as if it came from
// the window system: lets tests drive the real event handling.
#pragma once

namespace hop {

// Each returns false when the event could not be queued.
bool PushSyntheticKey(int scancode, bool down);
bool PushSyntheticFocus(bool gained);
bool PushSyntheticCloseBox();

}  // namespace hop
