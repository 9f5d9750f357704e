// Sound lengths read from file contents: the clock that decides when a
// channel's status turns to "stopped".
#include "platform/common/media_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/limits.h"
#include "test_support.h"

namespace hop {
namespace {

// Writes the low n bytes of v, least significant first, as WAVE and Ogg headers store them: Le(16,
// 4) gives 10 00 00 00.
std::string Le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// Most significant byte first, as MIDI chunks store numbers: Be(6, 4) gives 00 00 00 06.
std::string Be(uint64_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The defaults describe 8000 Hz mono 16-bit PCM with two bytes a frame, so 16000 data bytes make
// one second.
struct WaveShape {
  uint32_t Tag = 1, Channels = 1, Rate = 8000, Bits = 16;
  uint32_t DataBytes = 0;
  uint32_t DeclaredData = 0;  // 0: as given
  std::string Before = {};    // chunks before "fmt "
  // Negative leaves out the fact chunk; zero or more writes one that holds this sample count.
  int64_t FactSamples = -1;
};

// The order is WAVE, Before, a 16-byte fmt chunk, an optional fact chunk, then data filled with
// 0x01 bytes. The RIFF size is taken from the finished body, so only the data chunk's own size can
// disagree with the file.
std::string MakeWave(const WaveShape& w) {
  uint32_t align = w.Channels * w.Bits / 8;
  std::string fmt = Le(w.Tag, 2) + Le(w.Channels, 2) + Le(w.Rate, 4) + Le(w.Rate * align, 4) +
                    Le(align, 2) + Le(w.Bits, 2);
  std::string body = "WAVE" + w.Before + "fmt " + Le(16, 4) + fmt;
  if (w.FactSamples >= 0) body += "fact" + Le(4, 4) + Le(static_cast<uint32_t>(w.FactSamples), 4);
  body += "data" + Le(w.DeclaredData ? w.DeclaredData : w.DataBytes, 4) +
          std::string(w.DataBytes, '\1');
  return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

TEST(MediaLength, Wave) {
  struct Case {
    const char* Name;
    WaveShape Shape;
    // Lengths round up: 16002 bytes are 8001 frames, or 1000.125 ms, so 1001. Stereo 16-bit frames
    // are 4 bytes, so 44100 bytes at 22050 Hz give 500 ms. An oversized declared size counts only
    // the 8000 bytes present. The compressed case takes its 12000 samples from the fact chunk.
    uint32_t Ms;
  } cases[] = {
      {"one second mono 16-bit", {.DataBytes = 16000}, 1000},
      {"a frame more rounds up", {.DataBytes = 16002}, 1001},
      {"stereo", {.Channels = 2, .Rate = 22050, .DataBytes = 22050 * 4 / 2}, 500},
      {"8-bit", {.Bits = 8, .DataBytes = 4000}, 500},
      {"empty data", {.DataBytes = 0}, 0},
      {"odd chunk padded before fmt",
       {.DataBytes = 8000, .Before = "LIST" + Le(3, 4) + "abc" + '\0'},
       500},
      {"cut-off file plays what it holds", {.DataBytes = 8000, .DeclaredData = 0x7FFFFFFF}, 500},
      {"compressed: fact sample count",
       {.Tag = 2, .Bits = 8, .DataBytes = 100, .FactSamples = 12000},
       1500},
  };
  for (const Case& c : cases) {
    std::optional<uint32_t> ms = WaveLengthMs(MakeWave(c.Shape));
    ASSERT_TRUE(ms.has_value()) << c.Name;
    EXPECT_EQ(*ms, c.Ms) << c.Name;
  }
  WaveShape noChannels{.Channels = 0, .DataBytes = 100};
  // A header with zero channels, and below one with a zero rate, yields no length.
  EXPECT_FALSE(WaveLengthMs(MakeWave(noChannels)));
  WaveShape noRate{.Rate = 0, .DataBytes = 100};
  EXPECT_FALSE(WaveLengthMs(MakeWave(noRate)));
  // The first 30 bytes end inside the fmt body, which runs from byte 20 to byte 35, so no data
  // chunk is reached.
  EXPECT_FALSE(WaveLengthMs(MakeWave(WaveShape{.DataBytes = 100}).substr(0, 30)));  // no data chunk
}

std::string Track(const std::string& events) {
  return "MTrk" + Be(static_cast<uint32_t>(events.size()), 4) + events;
}
std::string MidiHead(uint32_t format, uint32_t tracks, uint32_t division) {
  return "MThd" + Be(6, 4) + Be(format, 2) + Be(tracks, 2) + Be(division, 2);
}
const std::string kEnd = std::string("\xFF\x2F\x00", 3);
// Meta event FF 51 03, then microseconds per quarter note in three big-endian bytes.
std::string Tempo(uint32_t us) { return std::string("\xFF\x51\x03", 3) + Be(us, 3); }

// Delays are variable-length numbers of seven bits a byte: 81 40 is 192 ticks, 60 is 96, and 83 00
// is 384. At 96 ticks a quarter, the half-way case is 96 ticks at 500000 us plus 96 at 250000,
// giving 750. The merge case is 96 ticks at 1 s, then 96 at 250 ms, then 192 at 500 ms, giving
// 2250.
TEST(MediaLength, Midi) {
  struct Case {
    const char* Name;
    std::string Bytes;
    // For time code, 0xE7 is -25 frames a second, and 0x28 is 40 ticks a frame, so 8B 5C (1500
    // ticks) is 1500 ms. 0xE3 is -29, the 29.97 rate, with 2 ticks a frame, so 81 56 (214 ticks)
    // is 107 frames, or 3570.2 ms, rounded up to 3571.
    uint32_t Ms;
  } cases[] = {
      // 96 ticks a quarter at the default 120 a minute: 192 ticks = 1 s.
      {"default tempo",
       MidiHead(0, 1, 96) +
           Track(std::string("\x00\x90\x3C\x40\x81\x40\x80\x3C\x00\x00", 10) + kEnd),
       1000},
      {"end marker's delay counts",
       MidiHead(0, 1, 96) + Track(std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00", 8) +
                                  std::string("\x60", 1) + kEnd),
       1000},
      {"running status",
       MidiHead(0, 1, 96) +
           Track(std::string("\x00\x90\x3C\x40\x60\x3C\x00\x60\x3E\x40\x60\x3E\x00", 13) +
                 std::string("\x00", 1) + kEnd),
       1500},
      {"tempo change half-way",
       MidiHead(0, 1, 96) +
           Track(std::string("\x00", 1) + Tempo(500000) + std::string("\x60", 1) + Tempo(250000) +
                 std::string("\x60\xC0\x05", 3) + std::string("\x00", 1) + kEnd),
       750},
      {"format 1: tempo track short, notes longer",
       MidiHead(1, 2, 96) +
           Track(std::string("\x00", 1) + Tempo(1000000) + std::string("\x00", 1) + kEnd) +
           Track(std::string("\x00\x90\x3C\x40\x83\x00\x80\x3C\x00\x00", 10) + kEnd),
       4000},
      {"tempo changes of two tracks merged by tick",
       MidiHead(1, 2, 96) +
           Track(std::string("\x00", 1) + Tempo(1000000) + std::string("\x81\x40", 2) +
                 Tempo(500000) + std::string("\x00", 1) + kEnd) +
           Track(std::string("\x60", 1) + Tempo(250000) + std::string("\x82\x20\x90\x3C\x40", 5) +
                 std::string("\x00", 1) + kEnd),
       2250},
      {"at one tick, the later track's last change holds",
       MidiHead(1, 2, 96) +
           Track(std::string("\x00", 1) + Tempo(1000000) + std::string("\x00", 1) + kEnd) +
           Track(std::string("\x00", 1) + Tempo(2000000) + std::string("\x00", 1) + Tempo(250000) +
                 std::string("\x81\x40\x90\x3C\x40", 5) + std::string("\x00", 1) + kEnd),
       500},
      {"unknown chunk skipped",
       MidiHead(0, 1, 96) + "XTRA" + Be(3, 4) + "abc" + Track(std::string("\x81\x40", 2) + kEnd),
       1000},
      {"sysex and meta text",
       MidiHead(0, 1, 96) +
           Track(std::string("\x00\xF0\x03\x7E\x7F\xF7\x00\xFF\x01\x02hi\x81\x40", 14) + kEnd),
       1000},
      {"time code: 25 frames of 40 ticks",
       MidiHead(0, 1, 0xE728) + Track(std::string("\x8B\x5C", 2) + kEnd), 1500},
      {"time code 29.97", MidiHead(0, 1, 0xE302) + Track(std::string("\x81\x56", 2) + kEnd), 3571},
  };
  for (const Case& c : cases) {
    std::optional<uint32_t> ms = MidiLengthMs(c.Bytes);
    ASSERT_TRUE(ms.has_value()) << c.Name;
    EXPECT_EQ(*ms, c.Ms) << c.Name;
  }
  // A valid one-track file; its last two bytes are cut off below, so the track's declared length
  // overruns the file.
  std::string good = MidiHead(0, 1, 96) + Track(std::string("\x81\x40", 2) + kEnd);
  // Each of these must be refused. The delay FF FF FF FF 7F uses five bytes, one more than a MIDI
  // variable-length number may use.
  struct Bad {
    const char* Name;
    std::string Bytes;
  } bad[] = {
      {"format 2", MidiHead(2, 1, 96) + Track(std::string("\x81\x40", 2) + kEnd)},
      {"no tracks", MidiHead(0, 1, 96)},
      {"track longer than the file", good.substr(0, good.size() - 2)},
      {"data byte with no status",
       MidiHead(0, 1, 96) + Track(std::string("\x00\x3C\x40", 3) + kEnd)},
      {"note cut short", MidiHead(0, 1, 96) + Track(std::string("\x00\x90\x3C", 3))},
      {"endless length number",
       MidiHead(0, 1, 96) + Track(std::string("\xFF\xFF\xFF\xFF\x7F", 5) + kEnd)},
  };
  for (const Bad& b : bad) EXPECT_FALSE(MidiLengthMs(b.Bytes)) << b.Name;
}

// Other formats, from hand-made headers and frames.
// A file near the sound file limit of nothing but tempo changes, one a
// tick: its length is read within the stated memory beside its bytes, to
// the sum of its stretches.
TEST(MediaLength, MidiOfTempoChangesReadInBoundedMemory) {
  // Each change takes seven bytes: a one-byte delay and the six-byte tempo event. The 64 bytes
  // held back cover the headers, the closing delay and the end marker.
  const size_t events = (MaxSoundFileBytes - 64) / 7;  // a tick's delay and the change
  std::string body;
  body.reserve(events * 7 + 4);
  uint64_t scaled = 500000;  // the first tick, at the default tempo
  for (size_t k = 1; k <= events; ++k) {
    // Change k sets the tempo of the one tick that follows it.
    const uint32_t us = k % 2 ? 400000 : 600000;
    body += '\x01';
    body += Tempo(us);
    if (k < events) scaled += us;  // the last change starts nothing: the track ends there
  }
  body += std::string("\x00", 1) + kEnd;
  const std::string file = MidiHead(0, 1, 96) + Track(body);
  ASSERT_LE(file.size(), MaxSoundFileBytes);
  std::optional<uint32_t> ms;
  // PeakGrowth reports how far the peak resident size grew during the read, or nothing where that
  // cannot be measured. The length is checked before any skip.
  const std::optional<size_t> grown = test::PeakGrowth([&] { ms = MidiLengthMs(file); });
  ASSERT_TRUE(ms.has_value());
  // A tick lasts us / 96 microseconds, so the total is the sum divided by 96000, rounded up to
  // whole milliseconds.
  EXPECT_EQ(*ms, (scaled + 96000 - 1) / 96000);
  if (!grown) GTEST_SKIP() << "the peak resident size cannot be measured here";
  EXPECT_LE(*grown, MaxMidiLengthReadBytes) << "the reader's peak growth, bytes";
}

TEST(MediaLength, OggFlacMp3) {
  // FLAC: stream info with 44100 Hz and 66150 samples.
  std::string si(34, '\0');
  uint64_t rate = 44100, total = 66150;
  // Stream info packs the 20-bit rate across bytes 10 to 12 and the top 4 bits of the 36-bit
  // sample count into byte 13, with the low 32 bits after it. 66150 samples at 44100 Hz are 1500
  // ms.
  si[10] = static_cast<char>(rate >> 12);
  si[11] = static_cast<char>(rate >> 4);
  si[12] = static_cast<char>((rate & 0xF) << 4 | 0x1);
  si[13] = static_cast<char>(0xF0 | (total >> 32));
  si.replace(14, 4, Be(static_cast<uint32_t>(total), 4));
  // Block header 80 00 00 22 marks the last metadata block, of type 0 (stream info), 34 bytes
  // long.
  std::string flac = "fLaC" + std::string("\x80\x00\x00\x22", 4) + si;
  EXPECT_EQ(ProbeSound(flac)->LengthMs, 1500u);
  EXPECT_EQ(ProbeSound(flac)->Kind, SoundKind::Flac);

  // Ogg: a first page with the Vorbis header, a last page at granule 33075.
  auto page = [](uint64_t granule, uint32_t serial, const std::string& packet) {
    // Each page holds one segment: capture pattern, version and flags, 64-bit granule, serial,
    // zero sequence and checksum, then a one-entry segment table. The packet must therefore stay
    // under 256 bytes.
    return "OggS" + std::string(2, '\0') + Le(static_cast<uint32_t>(granule), 4) +
           Le(static_cast<uint32_t>(granule >> 32), 4) + Le(serial, 4) + Le(0, 4) + Le(0, 4) +
           std::string(1, '\1') + std::string(1, static_cast<char>(packet.size())) + packet;
  };
  std::string vorbis = page(
      0, 7, "\x01vorbis" + Le(0, 4) + std::string(1, '\1') + Le(22050, 4) + std::string(12, '\0'));
  // The length comes from the last page of the Vorbis stream's serial: 33075 samples at 22050 Hz
  // give 1.5 s. The serial-8 page with granule 99999 does not count.
  std::string ogg =
      vorbis + page(11025, 7, "x") + page(99999, 8, "other stream") + page(33075, 7, "y");
  EXPECT_EQ(ProbeSound(ogg)->LengthMs, 1500u);
  EXPECT_EQ(ProbeSound(ogg)->Kind, SoundKind::OggVorbis);
  // Opus granules count 48 kHz samples less the pre-skip, so (48312 - 312) / 48000 gives 1000 ms.
  std::string opus =
      page(0, 3,
           "OpusHead" + std::string(1, '\1') + std::string(1, '\2') + Le(312, 2) + Le(48000, 4)) +
      page(48312, 3, "z");
  EXPECT_EQ(ProbeSound(opus)->LengthMs, 1000u);
  EXPECT_FALSE(ProbeSound(page(0, 1, "\x7FSpeex not taken")));

  // MP3: ten MPEG-1 layer III frames, 128 kbit/s at 44100 Hz (417 bytes each),
  // behind an ID3 tag and followed by an ID3v1 tag.
  std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
  // An ID3v2.3 header with a syncsafe size of 5, followed by those five bytes. The TAG block added
  // below is the 128-byte ID3v1 tag.
  std::string id3 = "ID3" + std::string("\x03\x00\x00\x00\x00\x00\x05", 7) + "abcde";
  std::string mp3 = id3;
  // FF FB 90 00 is MPEG-1 layer III at 128 kbit/s and 44100 Hz with no padding, so 144 * 128000 /
  // 44100 rounds down to 417 bytes. Ten frames of 1152 samples come to 261.2 ms, read as 262.
  for (int i = 0; i < 10; ++i) mp3 += frame;
  mp3 += "TAG" + std::string(125, ' ');
  EXPECT_EQ(ProbeSound(mp3)->LengthMs, 262u);  // 11520 samples
  EXPECT_EQ(ProbeSound(mp3)->Kind, SoundKind::Mp3);
  // Bitrate index 15, the top nibble of the third byte, is not a valid bitrate, so the data is not
  // taken as MP3.
  EXPECT_FALSE(
      ProbeSound(std::string("\xFF\xFB\xF0\x00", 4) + std::string(400, '\0')));  // bad bitrate
}

// The project's own sounds: the files the sample game and the menus open.
TEST(MediaLength, ProjectSounds) {
  struct Case {
    const char* Path;
    SoundKind Kind;
    // Whole milliseconds, rounded up. For bgm.mid, 6144 ticks at 416666 / 96 us each make 26666624
    // us, so 26667.
    uint32_t Ms;
  } cases[] = {
      {"assets/system/select.wav", SoundKind::Wave, 60},
      {"assets/system/ok.wav", SoundKind::Wave, 140},
      {"games/sample/jump.wav", SoundKind::Wave, 180},
      {"games/sample/stomp.wav", SoundKind::Wave, 160},
      {"games/sample/clear.wav", SoundKind::Wave, 600},
      {"games/sample/over.wav", SoundKind::Wave, 800},
      {"games/sample/select.wav", SoundKind::Wave, 50},
      {"games/sample/accept.wav", SoundKind::Wave, 180},
      // Sixteen bars of 4/4 at 144 a minute: 6144 ticks of 416666 us / 96.
      {"games/sample/bgm.mid", SoundKind::Midi, 26667},
  };
  for (const Case& c : cases) {
    std::optional<SoundInfo> info = ProbeSound(test::ReadFile(test::SourcePath(c.Path)));
    ASSERT_TRUE(info.has_value()) << c.Path;
    EXPECT_EQ(info->Kind, c.Kind) << c.Path;
    EXPECT_EQ(info->LengthMs, c.Ms) << c.Path;
  }
}

}  // namespace
}  // namespace hop
