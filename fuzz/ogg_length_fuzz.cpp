// Ogg Vorbis and Opus lengths (the last page's granule) from any bytes: no
// crash, the same answer each time, and a length only with a known codec.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/common/media_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  hop::SoundKind kind = hop::SoundKind::Wave, again = hop::SoundKind::Wave;
  std::optional<uint32_t> ms = hop::OggLengthMs(bytes, kind);
  Check(ms == hop::OggLengthMs(bytes, again));
  if (ms)
    Check(kind == again && (kind == hop::SoundKind::OggVorbis || kind == hop::SoundKind::OggOpus));
  return 0;
}
