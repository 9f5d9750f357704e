// Sounds as the mixer decodes them, given as the program gives them (their
// tags blanked, damaged FLAC kept away): whatever the bytes, opening them as music or as an effect
// does not crash, and an effect's size counted before decoding is never
// below what the decoder then makes of it, so the bound checked first holds.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/common/mixer_input.h"
#include "platform/common/sound_size.h"

namespace {

// The mixer as the program opens it, on SDL's dummy audio driver.
bool OpenMixer() {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  return Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
}

// Larger decodes take seconds under the sanitizers and tell no more.
constexpr uint64_t kMostFramesDecoded = uint64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool open = OpenMixer();
  Check(open);
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Check(Mix_QuerySpec(&freq, &format, &channels) != 0);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<uint64_t> most = hop::MostDecodedFrames(bytes, static_cast<uint32_t>(freq));
  const bool ready = hop::ReadyForMixer(bytes);
  Check(bytes.size() == size);
  if (!ready) return 0;

  // As music: the decoder opened, reading from the bytes as it streams.
  if (Mix_Music* music =
          Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(size)), 1)) {
    Mix_FreeMusic(music);
  }
  // Without a count the program streams a sound instead of decoding it.
  if (!most || *most > kMostFramesDecoded) return 0;
  // The MP3 decoder (mpg123) resynchronises on damaged streams and then
  // gives frames the count cannot see; an MP3 effect rests on the check
  // made after decoding. Every other format is counted as its decoder reads.
  const bool mp3 = bytes.compare(0, 3, "ID3") == 0 || (size >= 2 && data[0] == 0xFF);
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(size)), 1);
  if (!chunk) return 0;
  const uint64_t frameBytes =
      static_cast<uint64_t>(SDL_AUDIO_BITSIZE(format) / 8) * static_cast<uint64_t>(channels);
  Check(mp3 || chunk->alen <= *most * frameBytes);
  Mix_FreeChunk(chunk);
  return 0;
}
