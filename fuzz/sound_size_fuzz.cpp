// The most a sound effect decodes to, counted from any bytes: no crash, the
// same answer each time, and never less at a higher mixing rate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/common/sound_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<uint64_t> most = hop::MostDecodedFrames(bytes, 44100);
  Check(most == hop::MostDecodedFrames(bytes, 44100));
  std::optional<uint64_t> higher = hop::MostDecodedFrames(bytes, 48000);
  Check(most.has_value() == higher.has_value());
  if (most) Check(*higher >= *most);
  return 0;
}
