#include "platform/common/sound_size.h"

#include <algorithm>
#include <array>

namespace hop {

namespace {

// Far beyond any bound a caller checks; sums saturate there.
constexpr uint64_t kMany = uint64_t{1} << 50;
// What a resampler may give beyond the exact ratio (its filter's tail and
// the rounding of each piece it is handed).
constexpr uint64_t kResamplerTail = 4096;

uint8_t Byte(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]); }
uint32_t Le16(const std::string& b, size_t at) {
  return Byte(b, at) | static_cast<uint32_t>(Byte(b, at + 1)) << 8;
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
bool StartsWith(const std::string& b, size_t at, const char* tag, size_t n) {
  return b.size() >= at + n && b.compare(at, n, tag) == 0;
}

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

uint8_t Crc8(const std::string& b, size_t from, size_t to) {
  uint8_t crc = 0;
  for (size_t i = from; i < to; ++i) {
    crc ^= Byte(b, i);
    for (int k = 0; k < 8; ++k)
      crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// The samples of the frame whose header starts at `at`, or 0 when no
// decoder takes a frame header there: the sync code, a well-formed coded
// number and the header's CRC-8 (which the decoders check before decoding).
uint64_t FlacFrameAt(const std::string& b, size_t at) {
  if (at + 6 > b.size() || Byte(b, at) != 0xFF || (Byte(b, at + 1) & 0xFE) != 0xF8) return 0;
  const uint32_t sizeCode = Byte(b, at + 2) >> 4, rateCode = Byte(b, at + 2) & 0x0F;
  if (sizeCode == 0) return 0;
  size_t p = at + 4;
  // The frame or sample number, UTF-8 style in 1 to 7 bytes.
  const uint8_t lead = Byte(b, p);
  size_t more = 0;
  if (lead >= 0x80) {
    if (lead < 0xC0 || lead == 0xFF) return 0;
    while (more < 6 && (lead << (more + 1) & 0x80)) ++more;
  }
  p += 1 + more;
  uint64_t samples = 0;
  if (sizeCode == 1) {
    samples = 192;
  } else if (sizeCode <= 5) {
    samples = uint64_t{576} << (sizeCode - 2);
  } else if (sizeCode >= 8) {
    samples = uint64_t{256} << (sizeCode - 8);
  }
  const size_t sizeBytes = sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
  const size_t rateBytes = rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
  if (p + sizeBytes + rateBytes + 1 > b.size()) return 0;
  if (sizeBytes == 1) samples = uint64_t{Byte(b, p)} + 1;
  if (sizeBytes == 2) samples = (uint64_t{Byte(b, p)} << 8 | Byte(b, p + 1)) + 1;
  p += sizeBytes + rateBytes;
  if (Crc8(b, at, p) != Byte(b, p)) return 0;
  return samples;
}

// The lowest rate of the stream info blocks among the metadata, then every
// frame header anywhere in the file (even inside metadata or another frame:
// only more is counted).
std::optional<uint64_t> FlacFrames(const std::string& b, uint32_t mixRate) {
  uint64_t rate = 0;
  for (size_t at = 4; at + 4 <= b.size();) {
    const uint64_t length =
        uint64_t{Byte(b, at + 1)} << 16 | Byte(b, at + 2) << 8 | Byte(b, at + 3);
    if ((Byte(b, at) & 0x7F) == 0 && length >= 34 && b.size() - at - 4 >= 34) {
      const uint64_t info =
          uint64_t{Byte(b, at + 14)} << 12 | Byte(b, at + 15) << 4 | Byte(b, at + 16) >> 4;
      if (info == 0) return std::nullopt;  // no decoder takes it
      rate = rate == 0 ? info : std::min(rate, info);
    }
    if (Byte(b, at) & 0x80) break;  // the last block
    at += 4 + length;
  }
  if (rate == 0) return std::nullopt;
  uint64_t samples = 0;
  for (size_t at = 4; at + 1 < b.size(); ++at) {
    if (Byte(b, at) == 0xFF) samples = Add(samples, FlacFrameAt(b, at));
  }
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
