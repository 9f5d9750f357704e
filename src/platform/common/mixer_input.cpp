#include "platform/common/mixer_input.h"

#include <algorithm>
#include <cstdint>

#include "platform/common/file_bytes.h"
#include "platform/common/flac_frames.h"

namespace hop {

namespace {

using namespace file_bytes;

constexpr size_t kHeader = 10;       // "ID3", version, flags, size
constexpr size_t kFrameHeader = 10;  // the largest: ID3v2.3 and ID3v2.4
constexpr uint8_t kUnparsedVersion = 5;

// The tag that starts at `at` and may reach `end`, as the mixer recognises one.
void BlankId3v2(std::string& b, size_t at, size_t end) {
  if (end < at || end - at < kHeader || !StartsWith(b, at, "ID3", 3)) return;
  if (Byte(b, at + 3) == 0xFF || Byte(b, at + 4) == 0xFF) return;
  uint32_t size = 0;
  for (size_t i = 6; i < 10; ++i) {
    if (Byte(b, at + i) >= 0x80) return;
    size = size << 7 | Byte(b, at + i);
  }
  if (size < kFrameHeader) {
    // No frame fits, yet a reader would take the bytes after the tag for
    // one: no reader parses a tag of this version, and each skips it.
    b[at + 3] = static_cast<char>(kUnparsedVersion);
    return;
  }
  const size_t body = at + kHeader, stop = std::min<size_t>(end, body + size);
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(body),
            b.begin() + static_cast<std::ptrdiff_t>(stop), '\0');
}

// The chunks of a RIFF (little-endian sizes) or IFF (big-endian) file, from
// `at`, each padded to an even length; `tag` names the ID3v2 chunk.
void BlankChunks(std::string& b, size_t at, bool littleEndian, const char* tag) {
  while (b.size() >= at && b.size() - at >= 8) {
    const uint64_t size = littleEndian ? Le32(b, at + 4) : Be32(b, at + 4);
    const size_t body = at + 8;
    const size_t end = static_cast<size_t>(std::min<uint64_t>(b.size(), body + size));
    if (StartsWith(b, at, tag, 4)) BlankId3v2(b, body, end);
    if (end >= b.size()) return;
    at = end + (size & 1);
  }
}

// Whether a frame header anywhere after the metadata has fewer channels
// than a stream info block names: the mixer would read the missing ones.
bool FlacFramesLackChannels(const std::string& b) {
  uint32_t named = 0;
  size_t at = 4;
  while (at + 4 <= b.size()) {
    const size_t length =
        size_t{Byte(b, at + 1)} << 16 | size_t{Byte(b, at + 2)} << 8 | Byte(b, at + 3);
    if ((Byte(b, at) & 0x7F) == 0 && length >= 34 && b.size() - at - 4 >= 34) {
      named = std::max<uint32_t>(named, (Byte(b, at + 16) >> 1 & 7) + 1);
    }
    const bool last = (Byte(b, at) & 0x80) != 0;
    at += 4 + length;
    if (last) break;
  }
  for (; at + 1 < b.size(); ++at) {
    if (Byte(b, at) != 0xFF) continue;
    const FlacFrameHead head = FlacFrameAt(b, at);
    if (head.Samples != 0 && head.Channels != 0 && head.Channels < named) return true;
  }
  return false;
}

}  // namespace

bool ReadyForMixer(std::string& bytes) {
  if (StartsWith(bytes, 0, "fLaC", 4)) return !FlacFramesLackChannels(bytes);
  if (StartsWith(bytes, 0, "RIFF", 4) && StartsWith(bytes, 8, "WAVE", 4)) {
    BlankChunks(bytes, 12, true, "id3 ");
  } else if (StartsWith(bytes, 0, "FORM", 4) &&
             (StartsWith(bytes, 8, "AIFF", 4) || StartsWith(bytes, 8, "AIFC", 4))) {
    BlankChunks(bytes, 12, false, "ID3 ");
  } else {
    BlankId3v2(bytes, 0, bytes.size());
  }
  return true;
}

}  // namespace hop
