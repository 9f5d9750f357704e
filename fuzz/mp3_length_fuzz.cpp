// MPEG audio lengths (frames counted after an ID3 tag) from any bytes: no
// crash, and the same answer each time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/common/media_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<uint32_t> ms = hop::Mp3LengthMs(bytes);
  Check(ms == hop::Mp3LengthMs(bytes));
  return 0;
}
