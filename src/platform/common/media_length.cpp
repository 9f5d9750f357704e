#include "platform/common/media_length.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <vector>

#include "core/limits.h"
#include "platform/common/file_bytes.h"
#include "platform/files.h"

namespace hop {

namespace {

using namespace file_bytes;

// ceil(count * 1000 / rate), saturated to 32 bits.
std::optional<uint32_t> MsOf(uint64_t count, uint64_t rate) {
  if (rate == 0) return std::nullopt;
  uint64_t whole = count / rate, rest = count % rate;
  if (whole >= UINT32_MAX / 1000) return UINT32_MAX;
  uint64_t ms = whole * 1000 + (rest * 1000 + rate - 1) / rate;  // rest < rate: no overflow
  return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

}  // namespace

std::optional<uint32_t> WaveLengthMs(const std::string& b) {
  if (!StartsWith(b, 0, "RIFF", 4) || !StartsWith(b, 8, "WAVE", 4)) return std::nullopt;
  bool haveFmt = false, haveData = false, haveFact = false;
  uint32_t tag = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, fact = 0;
  uint64_t dataBytes = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string id = b.substr(at, 4);
    uint64_t size = Le32(b, at + 4);
    size_t body = at + 8;
    uint64_t avail = b.size() - body;
    if (id == "fmt " && size >= 16 && avail >= 16) {
      tag = Le16(b, body);
      channels = Le16(b, body + 2);
      rate = Le32(b, body + 4);
      byteRate = Le32(b, body + 8);
      blockAlign = Le16(b, body + 12);
      haveFmt = true;
    } else if (id == "fact" && size >= 4 && avail >= 4) {
      fact = Le32(b, body);
      haveFact = true;
    } else if (id == "data") {
      dataBytes = std::min(size, avail);  // a cut-off file plays what it has
      haveData = true;
      break;
    }
    at = body + size + (size & 1);
  }
  if (!haveFmt || !haveData || channels == 0 || rate == 0 || blockAlign == 0) return std::nullopt;
  bool plainFrames = tag == 1 || tag == 3 || tag == 0xFFFE;
  if (plainFrames || (!haveFact && byteRate == 0)) return MsOf(dataBytes / blockAlign, rate);
  if (haveFact) return MsOf(fact, rate);
  return MsOf(dataBytes, byteRate);
}

namespace {

// One track's events, bytes [p, end) of the file, read one at a time: its
// tempo changes in order, and the tick of its last event.
class MidiTrackReader {
 public:
  MidiTrackReader(const std::string& b, size_t p, size_t end) : b_(&b), p_(p), end_(end) {}

  uint64_t LastTick = 0;
  bool Malformed = false;

  // The next tempo change (tick, microseconds per quarter note); false at
  // the track's end or where it is malformed.
  bool NextTempo(uint64_t& when, uint32_t& tempo) {
    while (p_ < end_ && !Malformed) {
      bool isTempo = false;
      if (!Step(isTempo, tempo)) {
        Malformed = true;
        return false;
      }
      if (isTempo) {
        when = tick_;
        return true;
      }
    }
    return false;
  }

 private:
  bool VarLen(uint64_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ >= end_) return false;
      uint8_t c = Byte(*b_, p_++);
      v = v << 7 | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;
  }

  // One event; false when malformed.
  bool Step(bool& isTempo, uint32_t& tempo) {
    const std::string& b = *b_;
    uint64_t delta = 0;
    if (!VarLen(delta)) return false;
    tick_ += delta;
    if (p_ >= end_) return false;
    uint8_t status = Byte(b, p_);
    if (status == 0xFF) {
      if (p_ + 2 > end_) return false;
      uint8_t type = Byte(b, p_ + 1);
      p_ += 2;
      uint64_t n = 0;
      if (!VarLen(n) || n > end_ - p_) return false;
      if (type == 0x51 && n >= 3) {
        isTempo = true;
        tempo = static_cast<uint32_t>(Byte(b, p_)) << 16 | Byte(b, p_ + 1) << 8 | Byte(b, p_ + 2);
      }
      p_ += n;
      running_ = 0;
      LastTick = std::max(LastTick, tick_);
      if (type == 0x2F) p_ = end_;  // the track's end: what follows is not read
      return true;
    }
    if (status == 0xF0 || status == 0xF7) {
      p_++;
      uint64_t n = 0;
      if (!VarLen(n) || n > end_ - p_) return false;
      p_ += n;
      running_ = 0;
    } else {
      if (status & 0x80) {
        if (status >= 0xF0) return false;  // system messages do not appear in files
        running_ = status;
        p_++;
      } else if (running_ == 0) {
        return false;
      }
      uint8_t kind = running_ & 0xF0;
      size_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (dataBytes > end_ - p_) return false;
      p_ += dataBytes;
    }
    LastTick = std::max(LastTick, tick_);
    return true;
  }

  const std::string* b_;
  size_t p_, end_;
  uint64_t tick_ = 0;
  uint8_t running_ = 0;
};

// A track's next tempo change, waiting to be merged: the smallest tick
// first, then the earliest track.
struct TempoAt {
  uint64_t When;
  uint32_t Tempo;
  size_t Track;
  bool operator>(const TempoAt& o) const {
    return When != o.When ? When > o.When : Track > o.Track;
  }
};
// The most tracks a header counts, each with its reader and its waiting
// change (the queue's block may be held twice while it grows).
static_assert(65535 * (sizeof(MidiTrackReader) + 2 * sizeof(TempoAt)) < MaxMidiLengthReadBytes);

// `lastTick` ticks in milliseconds, rounded up. The tempo changes come from
// every track merged by tick as they are read, never kept: the reader holds
// a cursor a track (MaxMidiTrackCursorBytes), whatever the number of events.
// At one tick, the change of the latest track, and its last, holds.
std::optional<uint32_t> MidiMs(uint32_t division, uint64_t lastTick,
                               std::vector<MidiTrackReader>& tracks) {
  if (division & 0x8000) {
    // Time code: frames per second times ticks per frame; 29 means 29.97.
    int fps = -static_cast<int8_t>(division >> 8);
    uint64_t perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return std::nullopt;
    if (fps == 29) return MsOf(lastTick * 100, 2997 * perFrame);
    return MsOf(lastTick, static_cast<uint64_t>(fps) * perFrame);
  }
  std::priority_queue<TempoAt, std::vector<TempoAt>, std::greater<>> next;
  auto advance = [&](size_t t) {
    TempoAt n{0, 0, t};
    if (tracks[t].NextTempo(n.When, n.Tempo)) next.push(n);
  };
  for (size_t t = 0; t < tracks.size(); ++t) advance(t);
  // Sum of ticks x tempo per stretch, in microseconds x division. Exact in
  // a long double for any real song; huge hand-made files only saturate.
  long double scaled = 0;
  uint64_t tick = 0;
  uint32_t tempo = 500000;
  while (!next.empty()) {
    const TempoAt n = next.top();
    next.pop();
    if (n.When >= lastTick) break;
    scaled += static_cast<long double>(n.When - tick) * tempo;
    tick = n.When;
    tempo = n.Tempo;
    advance(n.Track);
  }
  scaled += static_cast<long double>(lastTick - tick) * tempo;
  long double ms = std::ceil(scaled / (static_cast<long double>(division) * 1000));
  if (ms >= static_cast<long double>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(ms);
}

}  // namespace

std::optional<uint32_t> MidiLengthMs(const std::string& b) {
  if (!StartsWith(b, 0, "MThd", 4) || b.size() < 14) return std::nullopt;
  uint32_t headerLen = Be32(b, 4);
  if (headerLen < 6) return std::nullopt;
  uint32_t format = Be16(b, 8), tracks = Be16(b, 10), division = Be16(b, 12);
  if (format > 1 || tracks == 0 || division == 0) return std::nullopt;
  // Every track read through once for its last tick and to refuse a
  // malformed one; then read again, merged, for the tempo changes.
  std::vector<MidiTrackReader> readers;
  readers.reserve(std::min<size_t>(tracks, b.size() / 8));  // a track takes 8 bytes at least
  uint64_t lastTick = 0;
  size_t at = 8 + static_cast<size_t>(headerLen);
  while (readers.size() < tracks && at + 8 <= b.size()) {
    uint64_t len = Be32(b, at + 4);
    size_t p = at + 8;
    if (len > b.size() - p) return std::nullopt;
    size_t end = p + len;
    bool isTrack = StartsWith(b, at, "MTrk", 4);
    at = end;
    if (!isTrack) continue;  // unknown chunks are skipped
    MidiTrackReader whole(b, p, end);
    uint64_t when = 0;
    uint32_t tempo = 0;
    while (whole.NextTempo(when, tempo)) {
    }
    if (whole.Malformed) return std::nullopt;
    lastTick = std::max(lastTick, whole.LastTick);
    readers.emplace_back(b, p, end);
  }
  if (readers.empty()) return std::nullopt;
  return MidiMs(division, lastTick, readers);
}

std::optional<uint32_t> OggLengthMs(const std::string& b, SoundKind& kind) {
  // First page: header of 27 bytes, segment table, then the codec's header.
  if (!StartsWith(b, 0, "OggS", 4) || b.size() < 28) return std::nullopt;
  uint32_t serial = Le32(b, 14);
  size_t segments = Byte(b, 26);
  size_t packet = 27 + segments;
  uint64_t rate = 0, preSkip = 0;
  if (StartsWith(b, packet, "\x01vorbis", 7) && b.size() >= packet + 16) {
    kind = SoundKind::OggVorbis;
    rate = Le32(b, packet + 12);
  } else if (StartsWith(b, packet, "OpusHead", 8) && b.size() >= packet + 12) {
    kind = SoundKind::OggOpus;
    rate = 48000;  // Opus granules always count 48 kHz samples
    preSkip = Le16(b, packet + 10);
  } else {
    return std::nullopt;
  }
  // The last page of the same stream carries the total sample position.
  for (size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
    if (b.compare(at, 4, "OggS") == 0 && Le32(b, at + 14) == serial) {
      uint64_t granule = static_cast<uint64_t>(Le32(b, at + 10)) << 32 | Le32(b, at + 6);
      if (granule == UINT64_MAX) return std::nullopt;
      return MsOf(granule > preSkip ? granule - preSkip : 0, rate);
    }
    if (at == 0) return std::nullopt;
  }
}

std::optional<uint32_t> FlacLengthMs(const std::string& b) {
  if (!StartsWith(b, 0, "fLaC", 4) || b.size() < 8 + 18 || (Byte(b, 4) & 0x7F) != 0) {
    return std::nullopt;
  }
  size_t si = 8;  // stream info body
  uint64_t rate =
      static_cast<uint64_t>(Byte(b, si + 10)) << 12 | Byte(b, si + 11) << 4 | Byte(b, si + 12) >> 4;
  uint64_t total = static_cast<uint64_t>(Byte(b, si + 13) & 0x0F) << 32 | Be32(b, si + 14);
  if (rate == 0 || total == 0) return std::nullopt;
  return MsOf(total, rate);
}

std::optional<uint32_t> Mp3LengthMs(const std::string& b) {
  size_t at = 0;
  if (StartsWith(b, 0, "ID3", 3) && b.size() >= 10) {
    size_t size = (Byte(b, 6) & 0x7F) << 21 | (Byte(b, 7) & 0x7F) << 14 | (Byte(b, 8) & 0x7F) << 7 |
                  (Byte(b, 9) & 0x7F);
    at = 10 + size + ((Byte(b, 5) & 0x10) ? 10 : 0);
  }
  static const int kBitrates[2][3][16] = {
      // MPEG-1: layers I, II, III
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}},
      // MPEG-2 and 2.5
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}}};
  static const int kRates[3] = {44100, 48000, 32000};
  uint64_t samples = 0, rate = 0;
  int frames = 0;
  while (at + 4 <= b.size()) {
    uint32_t h = Be32(b, at);
    if ((h & 0xFFE00000u) != 0xFFE00000u) break;
    int version = (h >> 19) & 3;  // 0: 2.5, 2: 2, 3: 1
    int layer = (h >> 17) & 3;    // 1: III, 2: II, 3: I
    int bitIndex = (h >> 12) & 15, rateIndex = (h >> 10) & 3, pad = (h >> 9) & 1;
    if (version == 1 || layer == 0 || rateIndex == 3) break;
    int v = version == 3 ? 0 : 1, l = 3 - layer;
    int kbps = kBitrates[v][l][bitIndex];
    if (kbps <= 0) break;  // free format and bad indexes are not counted
    int sr = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (rate != 0 && static_cast<uint64_t>(sr) != rate) break;
    rate = sr;
    int perFrame = l == 0 ? 384 : (l == 2 && version != 3) ? 576 : 1152;
    size_t length = l == 0 ? (12 * kbps * 1000 / sr + pad) * 4
                           : static_cast<size_t>(perFrame / 8 * kbps * 1000 / sr + pad);
    samples += perFrame;
    frames++;
    at += length;
  }
  if (frames == 0) return std::nullopt;
  return MsOf(samples, rate);
}

std::optional<SoundInfo> ProbeSound(const std::string& b) {
  SoundInfo info;
  std::optional<uint32_t> ms;
  if (StartsWith(b, 0, "RIFF", 4)) {
    info.Kind = SoundKind::Wave;
    ms = WaveLengthMs(b);
  } else if (StartsWith(b, 0, "MThd", 4)) {
    info.Kind = SoundKind::Midi;
    ms = MidiLengthMs(b);
  } else if (StartsWith(b, 0, "OggS", 4)) {
    ms = OggLengthMs(b, info.Kind);
  } else if (StartsWith(b, 0, "fLaC", 4)) {
    info.Kind = SoundKind::Flac;
    ms = FlacLengthMs(b);
  } else {
    info.Kind = SoundKind::Mp3;
    ms = Mp3LengthMs(b);
  }
  if (!ms) return std::nullopt;
  info.LengthMs = *ms;
  return info;
}

bool ReadSoundFile(const std::string& path, std::string& bytes) {
  return ReadFileBounded(path, MaxSoundFileBytes, bytes) == FileRead::Read;
}

}  // namespace hop
