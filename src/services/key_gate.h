// Key gate: turns polled keys into presses with per-key repeat delays.
#pragma once

#include "core/program.h"

namespace hop {

// The key query: down now, or pressed since the previous query of this key.
// Codes outside 0..255 never read pressed.
bool KeyPressed(Program& p, int key);

// Gated press with delay d: when the key reads pressed and its gate is below
// FrameCount, sets the gate to FrameCount + d and returns true.
bool GatedPress(Program& p, int key, int delay);

// Queries the key; when it is up, opens its gate (gate = FrameCount).
void RearmKey(Program& p, int key);

// Confirm-on-release: arming, and the fire test (gate armed and key now up).
void ArmConfirm(Program& p, int key);
bool ConfirmReleased(Program& p, int key);

// Queries the eight bound keys once each and discards the answers.
void FlushKeys(Program& p);

// Gate entry of a key; codes outside the table have no entry.
int32_t GateOf(const Program& p, int key);
void SetGate(Program& p, int key, int32_t value);

}  // namespace hop
