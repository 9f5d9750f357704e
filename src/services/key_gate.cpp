/*
 * Keeps one gate value per key in p.KeyGate. A gated press passes only while the gate lies below
 * FrameCount, and it then pushes the gate ahead by a delay. Re-arming opens the gate while the key
 * is up, and confirm stores 1 as an armed mark that fires once the key is up.
 */
#include "services/key_gate.h"

#include "core/numbers.h"

namespace hop {

namespace {
bool HasGate(int key) { return key >= 0 && key < KeyGateSize; }
}  // namespace

bool KeyPressed(Program& p, int key) {
  if (key < 0 || key > 255) return false;
  return p.Sys.QueryKey(key);
}

int32_t GateOf(const Program& p, int key) {
  return HasGate(key) ? p.KeyGate[static_cast<size_t>(key)] : 0;
}

void SetGate(Program& p, int key, int32_t value) {
  if (HasGate(key)) p.KeyGate[static_cast<size_t>(key)] = value;
}

bool GatedPress(Program& p, int key, int delay) {
  if (!KeyPressed(p, key)) return false;
  if (!(GateOf(p, key) < p.Shell.FrameCount)) return false;
  SetGate(p, key, Add32(p.Shell.FrameCount, delay));
  return true;
}

void RearmKey(Program& p, int key) {
  if (!KeyPressed(p, key)) SetGate(p, key, p.Shell.FrameCount);
}

void ArmConfirm(Program& p, int key) {
  if (KeyPressed(p, key) && GateOf(p, key) < p.Shell.FrameCount) SetGate(p, key, 1);
}

bool ConfirmReleased(Program& p, int key) { return GateOf(p, key) == 1 && !KeyPressed(p, key); }

void FlushKeys(Program& p) {
  // Each query clears any press latched since the previous one.
  for (const int16_t* key : BoundKeys(p.Config)) KeyPressed(p, *key);
}

}  // namespace hop
