// Effects are decoded whole, so their decoded size is bounded from their
// bytes first: a FLAC file of a few kilobytes whose frames hold one constant
// sample each decodes to gigabytes. The bound must hold for what the mixer
// really makes of a file, stay close to it for ordinary files, and stop the
// bomb before anything of its size is made.
#include "platform/common/sound_size.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/limits.h"
#include "platform/sdl/sdl_media.h"
#include "test_support.h"

namespace hop {
namespace {

// Bits, first bit first, as FLAC writes them.
class Bits {
 public:
  void Put(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (used_ == 0) bytes_ += '\0';
      if (value >> i & 1) bytes_.back() = static_cast<char>(bytes_.back() | 0x80 >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int used_ = 0;
};

uint8_t Crc8(const std::string& b) {
  uint8_t crc = 0;
  for (unsigned char c : b) {
    crc ^= c;
    for (int k = 0; k < 8; ++k)
      crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

uint16_t Crc16(const std::string& b) {
  uint16_t crc = 0;
  for (unsigned char c : b) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int k = 0; k < 8; ++k) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
  }
  return crc;
}

// A mono 16-bit FLAC stream at 44.1 kHz of `frames` frames of `block`
// samples, each frame one constant subframe: 13 to 15 bytes whatever its
// length, numbered 0, `step`, 2 `step`... The stream info says
// `claimedSamples`.
std::string ConstantFlac(int frames, uint32_t block, uint64_t claimedSamples, int step = 1) {
  Bits info;
  info.Put(block, 16);  // smallest and largest block
  info.Put(block, 16);
  info.Put(0, 24);  // frame sizes: unknown
  info.Put(0, 24);
  info.Put(44100, 20);
  info.Put(0, 3);   // channels - 1
  info.Put(15, 5);  // bits per sample - 1
  info.Put(claimedSamples, 36);
  std::string flac = "fLaC" + std::string("\x80\x00\x00\x22", 4) + info.Bytes() +
                     std::string(16, '\0');  // the last metadata block; no MD5
  for (int n = 0; n < frames; ++n) {
    Bits head;
    head.Put(0x3FFE, 14);  // sync
    head.Put(0, 2);        // reserved, fixed block size
    head.Put(7, 4);        // block size: 16 bits at the end of the header
    head.Put(0, 4);        // rate: the stream info's
    head.Put(0, 4);        // mono
    head.Put(0, 3);        // sample size: the stream info's
    head.Put(0, 1);
    // The frame number, UTF-8 style.
    const uint64_t number = static_cast<uint64_t>(n) * static_cast<uint64_t>(step);
    if (number < 0x80) {
      head.Put(number, 8);
    } else {
      head.Put(0x6, 3);
      head.Put(number >> 6, 5);
      head.Put(0x2, 2);
      head.Put(number & 0x3F, 6);
    }
    head.Put(block - 1, 16);
    std::string frame = head.Bytes();
    frame += static_cast<char>(Crc8(frame));
    frame += std::string("\x00\x10\x00", 3);  // constant subframe: 0x1000
    const uint16_t crc = Crc16(frame);
    frame += static_cast<char>(crc >> 8);
    frame += static_cast<char>(crc & 0xFF);
    flac += frame;
  }
  return flac;
}

// 34 KB claiming a tenth of a second: 2600 frames of 65535 samples, 680 MB
// once mixed to 44.1 kHz stereo.
std::string FlacBomb() { return ConstantFlac(2600, 65535, 4410); }

// The most a refused file may make the process grow by: nothing of its
// decoded size (hundreds of MB) is made.
constexpr long kRefusalGrowthKiB = 16 * 1024;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The mixer opened as the desktop program opens it, on no real device.
class Mixer {
 public:
  Mixer() {
    ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
    ok_ = ok_ && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
  }
  ~Mixer() {
    if (ok_) Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;
  bool Ok() const { return ok_; }
  // What the mixer decodes `bytes` to as an effect, in bytes; -1 when it cannot.
  static int64_t Decoded(const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) return -1;
    const int64_t n = chunk->alen;
    Mix_FreeChunk(chunk);
    return n;
  }

 private:
  bool ok_ = false;
};

// 44.1 kHz, 16-bit stereo: 4 bytes a frame.
constexpr uint64_t kFrameBytes = 4;

TEST(SoundSize, BoundsWhatTheMixerDecodesAndStaysCloseToIt) {
  Mixer mixer;
  ASSERT_TRUE(mixer.Ok()) << Mix_GetError();
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"FLAC of three frames", ConstantFlac(3, 4096, 3 * 4096)},
      {"FLAC with no sample count", ConstantFlac(20, 1152, 0)},
      // The decoder fills each gap with silence: 40 times the frames' samples.
      {"FLAC whose frame numbers leave gaps", ConstantFlac(20, 4096, 0, 40)},
  };
  for (const char* file :
       {"games/sample/jump.wav", "games/sample/clear.wav", "games/sample/over.wav",
        "fuzz/corpus/flac_length_fuzz/two_blocks.flac", "fuzz/corpus/ogg_length_fuzz/vorbis.ogg",
        "fuzz/corpus/ogg_length_fuzz/opus.ogg", "fuzz/corpus/mp3_length_fuzz/id3_frames.mp3"}) {
    cases.push_back({file, test::ReadFile(test::SourcePath(file))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<uint64_t> most = MostDecodedFrames(c.bytes, 44100);
    const int64_t decoded = Mixer::Decoded(c.bytes);
    // Without a header to count from, the mixer cannot decode it either.
    ASSERT_TRUE(most.has_value() || decoded < 0);
    if (!most) continue;
    if (decoded < 0) continue;  // a file only the length probe reads
    EXPECT_GE(*most * kFrameBytes, static_cast<uint64_t>(decoded));
    // MP3 counts false frame headers in the audio data too (real files: up
    // to 1.7 times); the rest are within the resampler's tail.
    EXPECT_LE(*most * kFrameBytes, static_cast<uint64_t>(decoded) * 2 + 64 * 1024);
  }
}

TEST(SoundSize, CountsEveryPlaceADecoderCouldFindAudio) {
  struct Case {
    const char* name;
    std::string bytes;
    bool bounded;    // false: what the mixer makes of it cannot be known first
    uint64_t least;  // frames counted at least
    uint64_t below;  // and fewer than this (0: no upper check)
  };
  const std::string bomb = FlacBomb();
  std::string brokenCrc = ConstantFlac(1, 65535, 0);
  brokenCrc[brokenCrc.size() - 6] ^= 1;  // the frame header's CRC-8
  const uint64_t bombFrames = uint64_t{2600} * 65535;
  const std::vector<Case> cases = {
      {"FLAC bomb", bomb, true, bombFrames, 0},
      // Each frame counts, whatever the stream info says.
      {"FLAC frames after a stream's end", ConstantFlac(1, 16, 16) + bomb.substr(42), true,
       bombFrames, 0},
      {"FLAC frame header with a wrong CRC", brokenCrc, true, 0, 65535},
      {"MIDI", test::ReadFile(test::SourcePath("games/sample/bgm.mid")), false, 0, 0},
      {"AIFF", "FORM" + std::string(8, '\0') + "AIFF", false, 0, 0},
      {"a tracker module or anything else", std::string(64, 'x'), false, 0, 0},
      {"MPEG-2 audio, which the mixer takes for a module",
       test::ReadFile(test::SourcePath("fuzz/corpus/mp3_length_fuzz/mpeg2_layer2.mp3")), false, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<uint64_t> most = MostDecodedFrames(c.bytes, 44100);
    ASSERT_EQ(most.has_value(), c.bounded);
    if (!most) continue;
    EXPECT_GE(*most, c.least);
    if (c.below != 0) {
      EXPECT_LT(*most, c.below);
    }
  }
}

// Through the desktop media backend: the bomb is refused before it is
// decoded, with a message naming it, and the process does not grow by
// anything of its size; an ordinary FLAC effect still opens.
TEST(SoundSize, FlacBombIsRefusedWithoutDecoding) {
  test::TempDir dir;
  const std::string bomb = dir.Str() + "/jump.flac", small = dir.Str() + "/small.flac";
  test::WriteFile(bomb, FlacBomb());
  test::WriteFile(small, ConstantFlac(3, 4096, 3 * 4096));
  ASSERT_LT(test::ReadFile(bomb).size(), 40u * 1024);
  SdlMedia media(MidiPlayer::None);
  ASSERT_TRUE(media.HasDevice());
  std::string reply;
  ::testing::internal::CaptureStderr();
  const long before = PeakKiB();
  EXPECT_FALSE(test::SendText(media, "open \"" + bomb + "\" alias SFX_Jump", reply));
  const long grown = PeakKiB() - before;
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_LT(grown, kRefusalGrowthKiB);
  EXPECT_NE(said.find(bomb), std::string::npos) << said;
  EXPECT_NE(said.find("64 MiB"), std::string::npos) << said;
  EXPECT_FALSE(test::SendText(media, "status SFX_Jump mode", reply));
  ASSERT_TRUE(test::SendText(media, "open \"" + small + "\" alias SFX_Clear", reply));
  ASSERT_TRUE(test::SendText(media, "status SFX_Clear mode", reply));
  EXPECT_EQ(reply, "stopped");
  // As music it is streamed, never decoded whole: it opens.
  EXPECT_TRUE(test::SendText(media, "open \"" + bomb + "\" alias BGM_Game", reply));
}

}  // namespace
}  // namespace hop
