// FLAC frame headers as the decoders find them, wherever they stand in a
// file: what the count of decoded samples and the mixer's guard read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hop {

// A frame header as the decoders take one: the sync code, a well-formed
// coded number and the header's CRC-8 (checked before decoding).
struct FlacFrameHead {
  uint64_t Samples = 0;  // 0: no frame header here
  uint64_t Number = 0;   // the frame's number, or its first sample's in a variable stream
  bool Variable = false;
  uint64_t Rate = 0;      // Hz; 0: the stream info's
  uint32_t Channels = 0;  // 0: a reserved layout, which libFLAC does not decode
};

// The frame header at `at` of `b`, if one starts there.
FlacFrameHead FlacFrameAt(const std::string& b, size_t at);

}  // namespace hop
