// Small damaged sound files crashed the mixer: its reader of ID3v2 tags
// copies a frame by the size the frame declares, past its buffer (an MP3 of
// a kilobyte, as an effect and as music), and its FLAC reader reads the
// channels a frame lacks from nowhere. The tags are blanked before the mixer
// sees them (the samples decoded stay the same), and such a FLAC file is
// kept from it.
#include "platform/common/mixer_input.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_media.h"
#include "test_support.h"

namespace hop {
namespace {

// A literal with its zero bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}
std::string Synchsafe(uint32_t n) {
  return {static_cast<char>(n >> 21 & 0x7F), static_cast<char>(n >> 14 & 0x7F),
          static_cast<char>(n >> 7 & 0x7F), static_cast<char>(n & 0x7F)};
}
// An ID3v2.3 tag holding one text frame that declares `declared` bytes.
std::string Id3Tag(uint32_t declared, const std::string& text = "Hop") {
  const std::string frame =
      "TIT2" +
      std::string{static_cast<char>(declared >> 24), static_cast<char>(declared >> 16),
                  static_cast<char>(declared >> 8), static_cast<char>(declared)} +
      std::string(2, '\0') + '\0' + text;
  return Bytes("ID3\x03\0\0") + Synchsafe(static_cast<uint32_t>(frame.size())) + frame;
}
std::string Le32(uint32_t n) {
  return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
          static_cast<char>(n >> 24)};
}
std::string Be32(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

TEST(MixerInput, BlanksWhatTheMixerWouldParseAndNothingElse) {
  const std::string audio = Bytes("\xFF\xFB\x90\x00") + std::string(413, '\0');
  const std::string tag = Id3Tag(0x65FFFB90);
  const std::string wave = test::ReadFile(test::SourcePath("games/sample/jump.wav"));
  const std::string waveTagged =
      wave.substr(0, 4) + Le32(static_cast<uint32_t>(wave.size() - 8 + 8 + tag.size() + 1)) +
      wave.substr(8) + "id3 " + Le32(static_cast<uint32_t>(tag.size())) + tag + '\0';
  const std::string aiff = "FORM" + Be32(4 + 8 + static_cast<uint32_t>(tag.size())) + "AIFF" +
                           "ID3 " + Be32(static_cast<uint32_t>(tag.size())) + tag;
  struct Case {
    const char* name;
    std::string bytes;
    size_t from, to;  // the bytes blanked
  };
  const std::vector<Case> cases = {
      {"MP3 with a tag", tag + audio, 10, tag.size()},
      {"WAVE with an id3 chunk", waveTagged, wave.size() + 8 + 10, wave.size() + 8 + tag.size()},
      {"AIFF with an ID3 chunk", aiff, 12 + 8 + 10, aiff.size()},
      {"a tag cut short", (tag + audio).substr(0, 14), 10, 14},
      {"no tag", audio, 0, 0},
      {"a size that is not synchsafe", Bytes("ID3\x03\0\0\0\xFF\x7B\0") + audio, 0, 0},
      {"WAVE whose chunk claims more than the file",
       Bytes("RIFF\0\0\0\0WAVEid3 \xFF\xFF\xFF\x7F") + tag, 12 + 8 + 10, 12 + 8 + tag.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string blanked = c.bytes;
    ASSERT_TRUE(ReadyForMixer(blanked));
    ASSERT_EQ(blanked.size(), c.bytes.size());
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      const bool inside = i >= c.from && i < c.to;
      ASSERT_EQ(blanked[i], inside ? '\0' : c.bytes[i]) << "byte " << i;
    }
  }
  // A tag too short for a frame header: the bytes after it would be read as
  // one, so the tag is given a version no reader parses.
  std::string tiny = Bytes("ID3\x03\0\0\0\0\0\x05") + audio;
  ASSERT_TRUE(ReadyForMixer(tiny));
  EXPECT_EQ(tiny[3], '\x05');
  EXPECT_EQ(tiny.substr(4), (Bytes("ID3\x03\0\0\0\0\0\x05") + audio).substr(4));
}

// Through the desktop media backend, as the program opens a game's sounds:
// the kilobyte that crashed the mixer opens as an effect and as music, and
// an ordinary tagged sound decodes to the same samples as without its tag.
TEST(MixerInput, TheMixerMeetsNoFileItCannotTake) {
  test::TempDir dir;
  const std::string crash =
      test::SourcePath("fuzz/corpus/sound_decode_fuzz/crash_id3_frame_past_buffer.mp3");
  const std::string music = dir.Str() + "/bgm.mp3";
  test::WriteFile(music, test::ReadFile(crash));
  SdlMedia media(MidiPlayer::None);
  ASSERT_TRUE(media.HasDevice());
  std::string reply;
  test::SendText(media, "open \"" + crash + "\" alias SFX_Jump", reply);
  test::SendText(media, "open \"" + music + "\" alias BGM_Game", reply);
  test::SendText(media, "play BGM_Game from 0", reply);
  test::SendText(media, "play SFX_Jump from 0", reply);
  // Stereo by its stream info, mono frames: refused, with a word, as an
  // effect and as music.
  const std::string flac =
      test::SourcePath("fuzz/corpus/sound_decode_fuzz/flac_frames_lack_channels.flac");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(test::SendText(media, "open \"" + flac + "\" alias SFX_Stomp", reply));
  EXPECT_FALSE(test::SendText(media, "open \"" + flac + "\" alias BGM_Other", reply));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(flac + " is damaged"), std::string::npos) << said;
  // The same frames under a mono stream info are taken (as music: as an
  // effect their gaps of silence would pass the bound).
  std::string mono = test::ReadFile(flac);
  mono[20] = static_cast<char>(mono[20] & ~0x0E);  // the stream info: channels - 1
  const std::string monoPath = dir.Str() + "/mono.flac";
  test::WriteFile(monoPath, mono);
  EXPECT_TRUE(ReadyForMixer(mono));
  EXPECT_TRUE(test::SendText(media, "open \"" + monoPath + "\" alias BGM_Clear", reply));

  // Same samples with and without blanking, for a real tagged MP3.
  const std::string plain =
      test::ReadFile(test::SourcePath("fuzz/corpus/mp3_length_fuzz/id3_frames.mp3"));
  const std::string tagged = Id3Tag(5, "Jump") + plain.substr(plain.find("\xFF\xFB"));
  std::string blanked = tagged;
  ASSERT_TRUE(ReadyForMixer(blanked));
  auto decode = [](const std::string& bytes) {
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    std::string out =
        chunk ? std::string(reinterpret_cast<const char*>(chunk->abuf), chunk->alen) : "";
    if (chunk) Mix_FreeChunk(chunk);
    return out;
  };
  const std::string before = decode(tagged);
  ASSERT_FALSE(before.empty()) << Mix_GetError();
  EXPECT_EQ(decode(blanked), before);
}

}  // namespace
}  // namespace hop
