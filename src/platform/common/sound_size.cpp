#include "platform/common/sound_size.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/common/file_bytes.h"
#include "platform/common/flac_frames.h"

namespace hop {

namespace {

using namespace file_bytes;

// Far beyond any bound a caller checks; sums saturate there.
constexpr uint64_t kMany = uint64_t{1} << 50;
// What a resampler may give beyond the exact ratio (its filter's tail and
// the rounding of each piece it is handed).
constexpr uint64_t kResamplerTail = 4096;

uint64_t Add(uint64_t a, uint64_t b) { return std::min(kMany, a + std::min(b, kMany)); }

// `frames` at `from` Hz as frames at `to` Hz, rounded up.
uint64_t Resampled(uint64_t frames, uint64_t from, uint64_t to) {
  if (from == 0) return kMany;
  const uint64_t whole = frames / from, rest = frames % from;
  if (to != 0 && whole > kMany / to) return kMany;
  return Add(whole * to, (rest * to + from - 1) / from);  // rest * to: both under 2^32
}

// ---- RIFF WAVE (SDL's own reader) -------------------------------------------------------

// Every fmt chunk before the data is taken at its word, each bounding the
// frames the whole file could hold: PCM, float and the 8-bit logarithmic
// codes at their sample size, anything else as the 4-bit ADPCM codes whose
// block headers add a few samples (at most 3 frames a byte a channel).
std::optional<uint64_t> WaveFrames(const std::string& b, uint32_t mixRate) {
  if (!StartsWith(b, 0, "RIFF", 4) || !StartsWith(b, 8, "WAVE", 4)) return std::nullopt;
  const uint64_t dataBytes = b.size();  // the data chunk is no larger than the file
  std::optional<uint64_t> most;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint64_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    if (StartsWith(b, at, "data", 4)) break;
    if (StartsWith(b, at, "fmt ", 4) && size >= 16 && b.size() - body >= 16) {
      uint32_t tag = Le16(b, body), channels = Le16(b, body + 2), rate = Le32(b, body + 4);
      uint32_t bits = Le16(b, body + 14);
      if (tag == 0xFFFE && size >= 26 && b.size() - body >= 26) tag = Le16(b, body + 24);
      if (channels == 0 || rate == 0) return std::nullopt;  // the reader refuses these
      const bool wholeBytes = tag == 1 || tag == 3 || tag == 6 || tag == 7;
      const uint64_t frames = wholeBytes ? dataBytes / (channels * std::max<uint32_t>(1, bits / 8))
                                         : 3 * dataBytes / channels + 2;
      const uint64_t mixed = Resampled(frames, rate, mixRate);
      most = std::max(most.value_or(0), mixed);
    }
    at = body + size + (size & 1);
  }
  return most;
}

// ---- FLAC -------------------------------------------------------------------------------

// What a decoder (libFLAC) adds between frames: where a frame's first
// sample lies past the end of the frame decoded before it, the gap is filled
// with silence, up to 5 seconds or 50 blocks of that earlier frame. Two
// bounds, of which the lower holds:
// - each frame header may be the earlier frame of one gap;
// - the frames decoded are some of the headers after the metadata, in the
//   file's order; the gap between two of them is at most the headers'
//   jumps between them (how far each header's first sample lies from the
//   end of the one before it) plus the samples of the headers skipped, which
//   are counted already but never decoded. A file whose frames follow each
//   other has no jumps, and is counted as before.
uint64_t FlacSilenceBetween(const std::vector<FlacFrameHead>& heads, uint64_t streamRate,
                            std::optional<uint64_t> fixedBlock) {
  uint64_t capped = 0, jumps = 0;
  std::optional<uint64_t> end;
  for (const FlacFrameHead& h : heads) {
    const uint64_t rate = h.Rate == 0 ? streamRate : h.Rate;
    capped = Add(capped, std::min(rate * 5, h.Samples * 50));
    if (!fixedBlock) continue;  // stream infos that disagree: no order is known
    // A numbered frame is placed by the stream's one block size, else skipped.
    if (!h.Variable && *fixedBlock == 0) continue;
    // At most 2^37 frames of 2^16 samples: no overflow.
    const uint64_t first = h.Variable ? h.Number : h.Number * *fixedBlock;
    if (end) jumps = Add(jumps, first > *end ? first - *end : *end - first);
    end = first + h.Samples;
  }
  return fixedBlock ? std::min(capped, jumps) : capped;
}

// The stream info blocks among the metadata (the lowest rate; the block
// size when every one says the stream's blocks are all of one size), then
// every frame header anywhere in the file (even inside metadata or another
// frame: only more is counted), with the silence between them.
std::optional<uint64_t> FlacFrames(const std::string& b, uint32_t mixRate) {
  uint64_t rate = 0, infos = 0;
  std::optional<uint64_t> fixedBlock;
  size_t framesFrom = b.size();  // where a decoder starts looking for frames
  for (size_t at = 4; at + 4 <= b.size();) {
    const uint64_t length =
        uint64_t{Byte(b, at + 1)} << 16 | Byte(b, at + 2) << 8 | Byte(b, at + 3);
    if ((Byte(b, at) & 0x7F) == 0 && length >= 34 && b.size() - at - 4 >= 34) {
      const uint64_t info =
          uint64_t{Byte(b, at + 14)} << 12 | Byte(b, at + 15) << 4 | Byte(b, at + 16) >> 4;
      if (info == 0) return std::nullopt;  // no decoder takes it
      rate = rate == 0 ? info : std::min(rate, info);
      const uint64_t least = Be16(b, at + 4), most = Be16(b, at + 6);
      const uint64_t block = least == most ? most : 0;
      if (infos++ > 0 && fixedBlock != block) fixedBlock.reset();
      if (infos == 1) fixedBlock = block;
    }
    const bool last = (Byte(b, at) & 0x80) != 0;
    at += 4 + length;
    if (last) {
      framesFrom = at;
      break;
    }
  }
  if (rate == 0) return std::nullopt;
  uint64_t samples = 0;
  std::vector<FlacFrameHead> heads;
  for (size_t at = 4; at + 1 < b.size(); ++at) {
    if (Byte(b, at) != 0xFF) continue;
    const FlacFrameHead head = FlacFrameAt(b, at);
    if (head.Samples == 0) continue;
    samples = Add(samples, head.Samples);
    if (at >= framesFrom) heads.push_back(head);
  }
  samples = Add(samples, FlacSilenceBetween(heads, rate, fixedBlock));
  return Resampled(samples, rate, mixRate);
}

// ---- Ogg Vorbis and Opus ------------------------------------------------------------------

// The samples of an Opus packet from its first bytes (`n` of them at `at`):
// frames of 2.5 to 60 ms, at most 120 ms in all. An empty, cut or invalid
// packet counts as the most a packet can give.
uint64_t OpusPacketSamples(const std::string& b, size_t at, size_t n) {
  constexpr uint64_t kMost = 5760;  // 120 ms at 48 kHz
  if (n == 0) return kMost;
  const uint32_t toc = Byte(b, at), config = toc >> 3;
  static constexpr std::array<uint64_t, 4> kSilk = {480, 960, 1920, 2880};
  static constexpr std::array<uint64_t, 4> kCelt = {120, 240, 480, 960};
  const uint64_t frame = config < 12   ? kSilk[config % 4]
                         : config < 16 ? 480 << (config % 2)
                                       : kCelt[config % 4];
  uint64_t frames = (toc & 3) == 0 ? 1 : 2;
  if ((toc & 3) == 3) {
    if (n < 2) return kMost;
    frames = Byte(b, at + 1) & 0x3F;
  }
  const uint64_t samples = frames * frame;
  return samples == 0 || samples > kMost ? kMost : samples;
}

// Every page anywhere in the file (the decoders find pages by their capture
// pattern) gives its packets: each packet that ends on a page counts as the
// longest block a Vorbis stream of the file declares, or as the samples of
// its Opus header byte when it starts on the same page.
std::optional<uint64_t> OggFrames(const std::string& b, uint32_t mixRate, bool opus) {
  uint64_t samples = 0;
  uint64_t vorbisRate = 0, vorbisBlock = 0;
  for (size_t at = b.find("OggS"); at != std::string::npos; at = b.find("OggS", at + 1)) {
    if (at + 27 > b.size()) break;
    const size_t segments = Byte(b, at + 26);
    const size_t table = at + 27;
    size_t data = table + segments;
    bool starts = (Byte(b, at + 5) & 1) == 0;  // not the rest of a packet from an earlier page
    size_t packetAt = data, packetBytes = 0;
    for (size_t s = 0; s < segments && table + s < b.size(); ++s) {
      const size_t lace = Byte(b, table + s);
      packetBytes += lace;
      data += lace;
      if (lace == 255) continue;
      const size_t seen = packetAt < b.size() ? std::min(packetBytes, b.size() - packetAt) : 0;
      if (opus) {
        samples = Add(samples, starts ? OpusPacketSamples(b, packetAt, seen) : 5760);
      } else {
        samples = Add(samples, 1);  // packets; blocks counted below
        if (starts && seen >= 30 && b.compare(packetAt, 7, "\x01vorbis") == 0) {
          const uint64_t rate = Le32(b, packetAt + 12);
          const uint32_t longBlock = Byte(b, packetAt + 28) >> 4;
          if (rate != 0) vorbisRate = vorbisRate == 0 ? rate : std::min(vorbisRate, rate);
          vorbisBlock =
              std::max<uint64_t>(vorbisBlock, uint64_t{1} << std::min<uint32_t>(longBlock, 13));
        }
      }
      starts = true;
      packetAt = data;
      packetBytes = 0;
    }
  }
  if (opus) return Resampled(samples, 48000, mixRate);
  // A packet gives at most half of the longest block.
  if (vorbisRate == 0 || vorbisBlock == 0) return std::nullopt;
  return Resampled(std::min(kMany, samples * (vorbisBlock / 2)), vorbisRate, mixRate);
}

// ---- MPEG audio -------------------------------------------------------------------------

// Every frame header anywhere in the file, free-format ones included, at
// its own layer's samples and rate.
uint64_t Mp3Frames(const std::string& b, uint32_t mixRate) {
  static constexpr std::array<uint64_t, 3> kRates = {44100, 48000, 32000};
  // Samples by rate: 3 rates of each of the versions 2.5, (reserved), 2, 1.
  std::array<uint64_t, 12> samples{};
  for (size_t at = 0; at + 3 < b.size(); ++at) {
    if (Byte(b, at) != 0xFF || (Byte(b, at + 1) & 0xE0) != 0xE0) continue;
    const uint32_t version = Byte(b, at + 1) >> 3 & 3, layer = Byte(b, at + 1) >> 1 & 3;
    const uint32_t bitrate = Byte(b, at + 2) >> 4, rate = Byte(b, at + 2) >> 2 & 3;
    if (version == 1 || layer == 0 || bitrate == 15 || rate == 3) continue;
    const uint64_t perFrame = layer == 3 ? 384 : (layer == 1 && version != 3) ? 576 : 1152;
    samples[version * 3 + rate] = Add(samples[version * 3 + rate], perFrame);
  }
  uint64_t mixed = 0;
  for (uint32_t version : {0u, 2u, 3u}) {
    for (uint32_t rate = 0; rate < 3; ++rate) {
      const uint64_t hz = kRates[rate] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
      mixed = Add(mixed, Resampled(samples[version * 3 + rate], hz, mixRate));
    }
  }
  return mixed;
}

}  // namespace

std::optional<uint64_t> MostDecodedFrames(const std::string& b, uint32_t mixRate) {
  std::optional<uint64_t> frames;
  // Told apart as the mixer tells them apart when it loads an effect.
  if (StartsWith(b, 0, "RIFF", 4)) {
    frames = WaveFrames(b, mixRate);
  } else if (StartsWith(b, 0, "OggS", 4) && b.size() >= 12) {
    frames = OggFrames(b, mixRate, StartsWith(b, 28, "OpusHead", 8));
  } else if (StartsWith(b, 0, "fLaC", 4)) {
    frames = FlacFrames(b, mixRate);
  } else if (StartsWith(b, 0, "ID3", 3) ||
             (b.size() >= 12 && Byte(b, 0) == 0xFF && (Byte(b, 1) & 0xFE) == 0xFA)) {
    frames = Mp3Frames(b, mixRate);
  }
  if (!frames) return std::nullopt;
  return Add(*frames, kResamplerTail);
}

}  // namespace hop
