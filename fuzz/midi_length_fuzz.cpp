// Standard MIDI File lengths (the tempo map) from any bytes: no crash, and the same answer each
// time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/common/media_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<uint32_t> ms = hop::MidiLengthMs(bytes);
  Check(ms == hop::MidiLengthMs(bytes));
  if (ms) Check(hop::ProbeSound(bytes)->LengthMs == *ms);
  return 0;
}
