// Media command strings and sound files: a command either parses into one of
// the program's own forms, written back exactly as it came, or is refused;
// sound data of any shape is probed without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/common/media_command.h"
#include "platform/common/media_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  hop::MediaRequest request;
  if (hop::ParseMediaCommand(bytes, request)) {
    if (hop::FormatMediaRequest(request) != bytes) std::abort();
    if (request.Alias.empty()) std::abort();
  }
  hop::ProbeSound(bytes);
  return 0;
}
