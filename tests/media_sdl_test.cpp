// The desktop media backend on a real mixer: SDL's disk audio driver writes
// every mixed sample to a file, so a test can hear what was played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_media.h"
#include "test_support.h"

namespace hop {
namespace {

// Sets environment variables for the life of a test, then puts them back.
class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first, it->second->c_str(), 1);
      } else {
        unsetenv(it->first);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Send(SdlMedia& media, const std::string& cmd) {
  std::string reply;
  return test::SendText(media, cmd, reply) ? reply : "(failed)";
}

std::string Open(const std::string& file, const std::string& alias) {
  return "open \"" + test::SourcePath("games/sample/" + file) + "\" alias " + alias;
}

size_t SizeOf(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

// Whether any byte in [from, to) is not zero (signed samples: zero is silence).
bool Heard(const std::string& bytes, size_t from, size_t to) {
  for (size_t i = from; i < to && i < bytes.size(); ++i) {
    if (bytes[i] != 0) return true;
  }
  return false;
}

// Samples written after a stop may still come from buffers mixed before it,
// and the driver's file is written through a stdio buffer: allow 32 KiB
// (under 0.2 s of 44.1 kHz stereo) before silence is required.
constexpr size_t kSlack = 32768;

TEST(SdlMediaDisk, EffectAndMidiMusicAreHeardAndStopSilences) {
  test::TempDir dir;
  std::string out = dir.Str() + "/mixed.raw";
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", out);
  size_t effectStopped = 0, afterEffect = 0, musicStopped = 0, afterMusic = 0, musicStart = 0;
  {
    SdlMedia media;
    ASSERT_TRUE(media.HasDevice());
    ASSERT_EQ(Send(media, Open("clear.wav", "SFX_Clear")), "");
    ASSERT_EQ(Send(media, Open("bgm.mid", "BGM_Game")), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "stopped");

    ASSERT_EQ(Send(media, "play SFX_Clear from 0"), "");
    Wait(300);
    EXPECT_EQ(Send(media, "status SFX_Clear mode"), "playing");
    ASSERT_EQ(Send(media, "stop SFX_Clear notify"), "");
    EXPECT_EQ(Send(media, "status SFX_Clear mode"), "stopped");
    effectStopped = SizeOf(out);
    Wait(600);
    afterEffect = SizeOf(out);

    musicStart = afterEffect;
    ASSERT_EQ(Send(media, "play BGM_Game from 0"), "");
    Wait(1500);
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "playing");
    ASSERT_EQ(Send(media, "pause BGM_Game notify"), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "paused");
    ASSERT_EQ(Send(media, "play BGM_Game notify"), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "playing");
    Wait(300);
    ASSERT_EQ(Send(media, "stop BGM_Game notify"), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "stopped");
    musicStopped = SizeOf(out);
    Wait(600);
    afterMusic = SizeOf(out);
  }
  std::string mixed = test::ReadFile(out);
  ASSERT_GT(afterEffect, effectStopped + kSlack);
  ASSERT_GT(afterMusic, musicStopped + kSlack);
  EXPECT_TRUE(Heard(mixed, 0, effectStopped)) << "the effect was not heard";
  EXPECT_FALSE(Heard(mixed, effectStopped + kSlack, afterEffect))
      << "the effect went on after stop";
  EXPECT_TRUE(Heard(mixed, musicStart, musicStopped)) << "the MIDI music was not heard";
  EXPECT_FALSE(Heard(mixed, musicStopped + kSlack, afterMusic)) << "the music went on after stop";
}

// "from 0" plays MIDI music from its very start, also after it has played
// a while: both starts sound the same, sample for sample.
TEST(SdlMediaDisk, MidiPlaysFromTheVeryStartAgain) {
  test::TempDir dir;
  std::string out = dir.Str() + "/mixed.raw";
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", out);
  {
    SdlMedia media;
    ASSERT_TRUE(media.HasDevice());
    ASSERT_EQ(Send(media, Open("bgm.mid", "BGM_Game")), "");
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(Send(media, "play BGM_Game from 0"), "");
      Wait(1000);
      ASSERT_EQ(Send(media, "stop BGM_Game notify"), "");
      Wait(500);
    }
  }
  std::string mixed = test::ReadFile(out);
  // Each start is the first sound after silence.
  auto soundAfter = [&](size_t from) {
    while (from < mixed.size() && mixed[from] == 0) ++from;
    return from;
  };
  size_t first = soundAfter(0);
  size_t gap = first, zeros = 0;
  while (gap < mixed.size() && zeros < 20000) zeros = mixed[gap++] == 0 ? zeros + 1 : 0;
  size_t second = soundAfter(gap);
  const size_t kHalfSecond = 44100 * 4 / 2;
  ASSERT_LT(second + kHalfSecond, mixed.size());
  EXPECT_EQ(mixed.compare(first, kHalfSecond, mixed, second, kHalfSecond), 0);
}

// MIDI music is made ready in the frame loop's idle time: a song started
// after that uses the copy loaded there, and still sounds from its start.
TEST(SdlMediaDisk, MidiLoadedInIdleTimeIsHeard) {
  test::TempDir dir;
  std::string out = dir.Str() + "/mixed.raw";
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", out);
  size_t stopped = 0;
  {
    SdlMedia media;
    ASSERT_TRUE(media.HasDevice());
    ASSERT_EQ(Send(media, Open("bgm.mid", "BGM_Game")), "");
    media.LoadSpares();
    ASSERT_EQ(Send(media, "play BGM_Game from 0"), "");
    Wait(1000);
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "playing");
    ASSERT_EQ(Send(media, "stop BGM_Game notify"), "");
    stopped = SizeOf(out);
  }
  EXPECT_TRUE(Heard(test::ReadFile(out), 0, stopped)) << "the MIDI music was not heard";
}

// Windows' synthesizer only where it has an output; Timidity when named.
TEST(SdlMediaMidi, PlayerFromTheSystemsOutputsAndTimidity) {
  struct Case {
    int outputs;
    bool timidity;
    MidiPlayer player;
  };
  const std::vector<Case> cases = {
      {-1, false, MidiPlayer::Mixer},  // Linux: FluidSynth
      {-1, true, MidiPlayer::Mixer},   // Linux: Timidity
      {0, false, MidiPlayer::None},    // wine with no MIDI port
      {0, true, MidiPlayer::Mixer},    // wine with Timidity
      {1, false, MidiPlayer::System},  // Windows' synthesizer
      {1, true, MidiPlayer::Mixer},    // Windows with Timidity
      {3, false, MidiPlayer::System},  // several ports
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseMidiPlayer(c.outputs, c.timidity), c.player)
        << c.outputs << " outputs, Timidity " << (c.timidity ? "named" : "not named");
  }
}

// With no MIDI player a song keeps its state and time, unheard, and says so
// once; effects still play.
TEST(SdlMediaDisk, MidiWithoutAPlayerKeepsItsStateInSilence) {
  test::TempDir dir;
  std::string out = dir.Str() + "/mixed.raw";
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", out);
  size_t silentUntil = 0;
  {
    SdlMedia media(MidiPlayer::None);
    ASSERT_TRUE(media.HasDevice());
    ASSERT_EQ(Send(media, Open("bgm.mid", "BGM_Game")), "");
    ASSERT_EQ(Send(media, Open("jump.wav", "SFX_Jump")), "");
    media.LoadSpares();
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::None);
    ASSERT_EQ(Send(media, "play BGM_Game from 0"), "");
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::NoMidiOutput);
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::None);
    Wait(1000);
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "playing");
    ASSERT_EQ(Send(media, "pause BGM_Game notify"), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "paused");
    ASSERT_EQ(Send(media, "play BGM_Game notify"), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "playing");
    ASSERT_EQ(Send(media, "stop BGM_Game notify"), "");
    EXPECT_EQ(Send(media, "status BGM_Game mode"), "stopped");
    ASSERT_EQ(Send(media, "play BGM_Game from 0"), "");
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::None);
    Wait(300);
    silentUntil = SizeOf(out);
    ASSERT_EQ(Send(media, "play SFX_Jump from 0"), "");
    Wait(500);
  }
  const std::string mixed = test::ReadFile(out);
  ASSERT_GT(silentUntil, 0u);
  EXPECT_FALSE(Heard(mixed, 0, silentUntil)) << "MIDI was heard with no player";
  EXPECT_TRUE(Heard(mixed, silentUntil, mixed.size())) << "the effect was not heard";
}

// Without an audio device the program runs silent, but the channels keep
// their state and time, and files are still checked.
TEST(SdlMediaDisk, NoDeviceKeepsStateSilently) {
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  SdlMedia media;
  EXPECT_FALSE(media.HasDevice());
  ASSERT_EQ(Send(media, Open("jump.wav", "SFX_Jump")), "");
  EXPECT_EQ(Send(media, Open("jump.wav", "SFX_Jump")), "(failed)");
  EXPECT_EQ(Send(media, Open("missing.wav", "SFX_Enemy")), "(failed)");
  EXPECT_EQ(
      Send(media, "open \"" + test::SourcePath("tools/make_sounds.py") + "\" alias SFX_Enemy"),
      "(failed)");
  EXPECT_EQ(Send(media, "status SFX_Enemy mode"), "(failed)");
  ASSERT_EQ(Send(media, "play SFX_Jump from 0"), "");
  EXPECT_EQ(Send(media, "status SFX_Jump mode"), "playing");
  Wait(400);  // the sound is 180 ms long
  EXPECT_EQ(Send(media, "status SFX_Jump mode"), "stopped");
  EXPECT_EQ(Send(media, "play SFX_Jump from 0\" alias X"), "(failed)");
  ASSERT_EQ(Send(media, "close SFX_Jump"), "");
  EXPECT_EQ(Send(media, "status SFX_Jump mode"), "(failed)");
}

// 8-bit mono PCM at 8000 Hz: small on disk, 22 times larger once mixed.
std::string SmallRateWave(uint32_t seconds) {
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int k = 0; k < n; ++k) b += static_cast<char>(v >> (8 * k));
    return b;
  };
  uint32_t data = seconds * 8000;
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(data, 4) + std::string(data, '\x80');
}

TEST(SdlMediaDisk, SoundsTooLargeToHoldDoNotOpen) {
  test::TempDir dir;
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", dir.Str() + "/out.raw");
  SdlMedia media;
  ASSERT_TRUE(media.HasDevice());
  auto open = [&](const std::string& name, const std::string& alias) {
    return Send(media, "open \"" + dir.Str() + "/" + name + "\" alias " + alias);
  };
  // A sparse file: over 64 MiB on paper, nothing read.
  test::WriteFile(dir.Str() + "/huge.wav", SmallRateWave(1));
  std::filesystem::resize_file(dir.Str() + "/huge.wav", (uintmax_t{64} << 20) + 1);
  EXPECT_EQ(open("huge.wav", "SFX_Jump"), "(failed)");
  EXPECT_EQ(open("huge.wav", "BGM_Game"), "(failed)");
  // 400 s would mix to 70 MB; 100 s to 17 MB.
  test::WriteFile(dir.Str() + "/long.wav", SmallRateWave(400));
  test::WriteFile(dir.Str() + "/shorter.wav", SmallRateWave(100));
  EXPECT_EQ(open("long.wav", "SFX_Enemy"), "(failed)");
  EXPECT_EQ(open("shorter.wav", "SFX_Clear"), "");
  EXPECT_EQ(Send(media, "status SFX_Enemy mode"), "(failed)");
  EXPECT_EQ(Send(media, "status SFX_Clear mode"), "stopped");
}

// Said once on standard error and once to the player (the caption).
TEST(SdlMediaDisk, NoDeviceIsOneLineOnStandardErrorAndOneNotice) {
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  ::testing::internal::CaptureStderr();
  {
    SdlMedia media(MidiPlayer::None);
    EXPECT_FALSE(media.HasDevice());
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::NoSoundDevice);
    ASSERT_EQ(Send(media, Open("bgm.mid", "BGM_Game")), "");
    ASSERT_EQ(Send(media, "play BGM_Game from 0"), "");
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::None) << "no MIDI notice on top";
  }
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("hopscape: no sound device (", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// MIDI handed to an output of its own (the browser's synthesizer): the
// output is told each step as the mixer would be, the answers stay the
// media layer's own, and the mixer itself plays no MIDI.
TEST(SdlMediaDisk, MidiOnItsOwnOutputGetsEveryStep) {
  struct Output : MidiOutput {
    std::vector<std::string>* calls;
    size_t* songBytes;
    uint32_t* from;
    void Play(const std::string& song, uint32_t fromMs) override {
      *songBytes = song.size();
      *from = fromMs;
      calls->push_back("play");
    }
    void Pause() override { calls->push_back("pause"); }
    void Resume() override { calls->push_back("resume"); }
    void Halt() override { calls->push_back("halt"); }
  };
  struct Step {
    const char* command;
    int waitMs;  // before the command
    const char* reply;
    std::vector<std::string> calls;
  };
  const std::vector<Step> steps = {
      {"play BGM_Game from 0", 0, "", {"play"}},
      {"status BGM_Game mode", 300, "playing", {}},
      {"pause BGM_Game notify", 0, "", {"pause"}},
      {"status BGM_Game mode", 0, "paused", {}},
      {"play BGM_Game notify", 0, "", {"resume"}},  // resumes where it paused
      {"play SFX_Jump from 0", 0, "", {}},          // an effect is the mixer's
      {"stop BGM_Game notify", 0, "", {"halt"}},
      {"status BGM_Game mode", 0, "stopped", {}},
      {"play BGM_Game notify", 0, "", {"halt", "play"}},  // on from where it stopped
      {"status BGM_Game mode", 0, "playing", {}},
      {"close BGM_Game", 0, "", {"halt"}},
      {"status BGM_Game mode", 0, "(failed)", {}},
  };
  test::TempDir dir;
  std::string out = dir.Str() + "/mixed.raw";
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", out);
  std::vector<std::string> calls;
  size_t songBytes = 0;
  uint32_t from = UINT32_MAX;
  size_t beforeEffect = 0;
  {
    SdlMedia media;
    ASSERT_TRUE(media.HasDevice());
    auto output = std::make_unique<Output>();
    output->calls = &calls;
    output->songBytes = &songBytes;
    output->from = &from;
    media.SetMidiOutput(std::move(output));
    ASSERT_EQ(Send(media, Open("bgm.mid", "BGM_Game")), "");
    ASSERT_EQ(Send(media, Open("jump.wav", "SFX_Jump")), "");
    media.LoadSpares();
    for (const Step& s : steps) {
      SCOPED_TRACE(s.command);
      Wait(s.waitMs);
      calls.clear();
      if (std::string(s.command) == "play SFX_Jump from 0") beforeEffect = SizeOf(out);
      EXPECT_EQ(Send(media, s.command), s.reply);
      EXPECT_EQ(calls, s.calls);
    }
    EXPECT_EQ(songBytes, SizeOf(test::SourcePath("games/sample/bgm.mid")));
    // Stopped after some 300 ms of playing: it goes on from there.
    EXPECT_GE(from, 250u);
    EXPECT_LT(from, 2000u);
    EXPECT_EQ(media.TakeSoundTrouble(), SoundTrouble::None);
    Wait(300);
  }
  const std::string mixed = test::ReadFile(out);
  ASSERT_GT(beforeEffect, 0u);
  EXPECT_FALSE(Heard(mixed, 0, beforeEffect)) << "the mixer played the MIDI song too";
  EXPECT_TRUE(Heard(mixed, beforeEffect, mixed.size())) << "the effect was not heard";
}

}  // namespace
}  // namespace hop
