#include "platform/sdl/sdl_media.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "platform/common/media_channels.h"
#include "platform/common/media_length.h"
#include "platform/common/mixer_input.h"
#include "platform/common/sound_size.h"
#include "platform/system.h"

namespace hop {

namespace {

// General MIDI soundfonts where Debian puts them: first the one its
// alternatives system chose among the installed sf2-soundfont-gm packages,
// then the usual files themselves. Named explicitly: without a soundfont the
// synthesizer plays silence and reports no error.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/MuseScore_General.sf2"};
constexpr uint32_t kUnknownLength = UINT32_MAX;

// The audio libraries print their own lines while they look for a device
// (ALSA's above all); the program says in one line what it found instead.
class QuietStderr {
 public:
  QuietStderr() {
#ifndef _WIN32  // Windows' audio drivers print nothing
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
#endif
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Decoded effects are held whole in memory; longer ones do not open.
uint64_t DecodedBytes(uint32_t lengthMs) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels)) return 0;
  return static_cast<uint64_t>(lengthMs) * static_cast<uint64_t>(freq) / 1000 *
         (SDL_AUDIO_BITSIZE(format) / 8) * static_cast<uint64_t>(channels);
}

// The most the mixer can make of `bytes` as an effect, counted before it
// decodes anything (the mixer decodes an effect whole and only then tells
// its size). Nothing when that cannot be known from the bytes.
std::optional<uint64_t> MostDecodedBytes(const std::string& bytes) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return std::nullopt;
  std::optional<uint64_t> frames = MostDecodedFrames(bytes, static_cast<uint32_t>(freq));
  if (!frames) return std::nullopt;
  return *frames * (SDL_AUDIO_BITSIZE(format) / 8) * static_cast<uint64_t>(channels);
}

void SayTooLong(const std::string& file) {
  std::cerr << "hopscape: the sound " << file << " would take more than "
            << (MaxSoundFileBytes >> 20) << " MiB once decoded; it is not opened\n";
}

}  // namespace

MidiPlayer ChooseMidiPlayer(int systemMidiOutputs, bool timidityNamed) {
  if (timidityNamed || systemMidiOutputs < 0) return MidiPlayer::Mixer;
  return systemMidiOutputs > 0 ? MidiPlayer::System : MidiPlayer::None;
}

struct SdlMedia::Impl {
  struct Sound {
    bool IsMusic = false;
    bool IsMidi = false;
    std::string Bytes;             // music only: reloaded for every start
    Mix_Music* Spare = nullptr;    // music only: a fresh copy ready for the next start
    bool SpareWanted = false;      // music only: load Spare at the next idle moment
    Mix_Chunk* Chunk = nullptr;    // effects
    Mix_Chunk* Partial = nullptr;  // the tail of Chunk when resumed after a stop
    int Channel = -1;
  };

  MidiPlayer midi;
  enum class Notice { NotDue, Due, Given } silentMidi = Notice::NotDue;
  Notice noDevice = Notice::NotDue;
  bool subsystem = false;
  bool device = false;
  MediaChannels timeline;  // on SDL_GetTicks; the only truth without a device, and for MIDI
  std::map<std::string, Sound> sounds;
  std::vector<bool> channelUsed;
  Mix_Music* music = nullptr;
  std::string musicOwner;
  std::unique_ptr<MidiOutput> midiOut;  // when set, MIDI songs play there

  explicit Impl(MidiPlayer player) : midi(player) {
    // The system's synthesizer is the one the games were made for; read by
    // the mixer whenever it loads a song.
    SDL_SetHint("SDL_NATIVE_MUSIC", midi == MidiPlayer::System ? "1" : "0");
    std::string failure;
    {
      QuietStderr quiet;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        subsystem = true;
        std::error_code ec;
        for (const char* font : kSoundFonts) {
          if (std::filesystem::is_regular_file(font, ec)) {
            Mix_SetSoundFonts(font);
            break;
          }
        }
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC | MIX_INIT_MID);
        device = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
      }
      if (!device) failure = SDL_GetError();
    }
    if (!device) std::cerr << "hopscape: no sound device (" << failure << "); playing silently\n";
  }

  ~Impl() {
    if (device) {
      Mix_HaltChannel(-1);
      Mix_HaltMusic();
    }
    FreeMusic();
    for (auto& [alias, s] : sounds) {
      FreeSpare(s);
      FreeChunks(s);
    }
    if (device) Mix_CloseAudio();
    if (subsystem) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  static uint32_t Now() { return SDL_GetTicks(); }

  void FreeMusic() {
    if (midiOut && !musicOwner.empty()) midiOut->Halt();
    if (music) {
      Mix_HaltMusic();
      Mix_FreeMusic(music);
      music = nullptr;
    }
    musicOwner.clear();
  }

  void FreeChunks(Sound& s) {
    if (s.Channel >= 0 && device) Mix_HaltChannel(s.Channel);
    if (s.Partial) Mix_FreeChunk(s.Partial);
    if (s.Chunk) Mix_FreeChunk(s.Chunk);
    s.Partial = s.Chunk = nullptr;
  }

  // Loading music afresh (MIDI builds a synthesizer) takes a few
  // milliseconds; a spare copy, loaded on this thread while the frame loop
  // idles, lets the next start (the loop restart above all) begin at once.
  // The mixer's loaders are called from no other thread.
  void FreeSpare(Sound& s) {
    if (s.Spare) Mix_FreeMusic(s.Spare);
    s.Spare = nullptr;
    s.SpareWanted = false;
  }

  void LoadSpareLater(Sound& s) {
    FreeSpare(s);
    s.SpareWanted = true;
  }

  void LoadSpares() {
    for (auto& [alias, s] : sounds) {
      if (!s.SpareWanted) continue;
      s.SpareWanted = false;
      s.Spare = LoadMusic(s.Bytes);
    }
  }

  int TakeChannel() {
    for (size_t i = 0; i < channelUsed.size(); ++i) {
      if (!channelUsed[i]) {
        channelUsed[i] = true;
        return static_cast<int>(i);
      }
    }
    channelUsed.push_back(true);
    Mix_AllocateChannels(static_cast<int>(channelUsed.size()));
    return static_cast<int>(channelUsed.size() - 1);
  }

  static Mix_Music* LoadMusic(const std::string& bytes) {
    // The mixer streams from memory while playing: `bytes` outlives the music.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
  }

  uint32_t ChunkLengthMs(const Mix_Chunk* chunk) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
    uint64_t frameBytes = static_cast<uint64_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    uint64_t frames = chunk->alen / frameBytes;
    return static_cast<uint32_t>((frames * 1000 + freq - 1) / freq);
  }

  bool Open(const MediaRequest& r) {
    if (timeline.IsOpen(r.Alias)) return false;
    std::string bytes;
    if (!ReadSoundFile(r.File, bytes)) return false;
    std::optional<SoundInfo> probe = ProbeSound(bytes);
    if (!device && !probe)
      return false;  // nothing to decode with: only what can be read is a sound
    Sound& s = sounds[r.Alias];
    s.Bytes = std::move(bytes);  // the music decoders read from here for as long as it plays
    s.IsMidi = probe && probe->Kind == SoundKind::Midi;
    s.IsMusic = r.Alias.rfind("BGM_", 0) == 0 || s.IsMidi;
    uint32_t length = probe ? probe->LengthMs : kUnknownLength;
    // An effect is decoded whole only when its decoded size is known to fit
    // first; one whose size cannot be known plays as music does, streamed.
    if (device && !s.IsMusic) {
      const std::optional<uint64_t> most = MostDecodedBytes(s.Bytes);
      if ((probe && DecodedBytes(probe->LengthMs) > MaxSoundFileBytes) ||
          (most && *most > MaxSoundFileBytes)) {
        SayTooLong(r.File);
        sounds.erase(r.Alias);
        return false;
      }
      if (!most) s.IsMusic = true;
    }
    if (device && !ReadyForMixer(s.Bytes)) {
      std::cerr << "hopscape: the sound " << r.File
                << " is damaged in a way the sound decoder cannot take; it is not opened\n";
      sounds.erase(r.Alias);
      return false;
    }
    if (device && !s.IsMusic) {
      SDL_RWops* rw = SDL_RWFromConstMem(s.Bytes.data(), static_cast<int>(s.Bytes.size()));
      s.Chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
      if (s.Chunk && s.Chunk->alen > MaxSoundFileBytes) {  // never, if the count holds
        FreeChunks(s);
        SayTooLong(r.File);
        sounds.erase(r.Alias);
        return false;
      }
      if (s.Chunk) {
        length = ChunkLengthMs(s.Chunk);
        s.Bytes.clear();
        s.Channel = TakeChannel();
      } else {
        s.IsMusic = true;  // a format only the music decoders read
      }
    }
    if (device && s.IsMidi) {
      // The probe has read the whole song. Building its synthesizer loads
      // the soundfont, the longest step of start-up: it waits for idle time.
      s.SpareWanted = midi != MidiPlayer::None && !midiOut;
    } else if (device && s.IsMusic) {
      s.Spare = LoadMusic(s.Bytes);
      if (!s.Spare) {
        sounds.erase(r.Alias);
        return false;
      }
      if (!probe) {
        double seconds = Mix_MusicDuration(s.Spare);
        if (seconds >= 0) length = static_cast<uint32_t>(seconds * 1000.0 + 0.999);
      }
    }
    timeline.Open(r.Alias, length);
    return true;
  }

  // Starts the alias's music from `fromMs` (0 = the very start). The mixer
  // cannot rewind every kind of music (MIDI), so the music is loaded afresh.
  // Returns the position it really started from.
  uint32_t StartMusic(const std::string& alias, Sound& s, uint32_t fromMs) {
    if (!musicOwner.empty() && musicOwner != alias) timeline.Stop(musicOwner, Now());
    FreeMusic();
    if (s.IsMidi && midi == MidiPlayer::None) {
      // Its own length says when it ends, as for a song that is heard.
      musicOwner = alias;
      if (silentMidi == Notice::NotDue) silentMidi = Notice::Due;
      return fromMs;
    }
    if (s.IsMidi && midiOut) {
      musicOwner = alias;
      midiOut->Play(s.Bytes, fromMs);
      return fromMs;
    }
    music = s.Spare ? s.Spare : LoadMusic(s.Bytes);
    s.Spare = nullptr;
    if (!music) return fromMs;
    LoadSpareLater(s);
    musicOwner = alias;
    Mix_PlayMusic(music, 0);
    if (fromMs == 0) return 0;
    if (Mix_SetMusicPosition(fromMs / 1000.0) == 0) return fromMs;
    return 0;  // no seeking in this format: it started over
  }

  void StartChunk(Sound& s, uint32_t fromMs) {
    Mix_HaltChannel(s.Channel);
    if (s.Partial) {
      Mix_FreeChunk(s.Partial);
      s.Partial = nullptr;
    }
    Mix_Chunk* play = s.Chunk;
    if (fromMs > 0) {
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      uint64_t frameBytes = static_cast<uint64_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
      uint64_t offset = static_cast<uint64_t>(fromMs) * freq / 1000 * frameBytes;
      if (offset < s.Chunk->alen) {
        s.Partial =
            Mix_QuickLoad_RAW(s.Chunk->abuf + offset, static_cast<Uint32>(s.Chunk->alen - offset));
        if (s.Partial) play = s.Partial;
      }
    }
    Mix_PlayChannel(s.Channel, play, 0);
  }

  ChannelMode ModeOf(const std::string& alias, const Sound& s) {
    uint32_t now = Now();
    if (!device) return timeline.Mode(alias, now);
    if (!s.IsMusic) {
      if (!s.Chunk) return ChannelMode::Stopped;
      if (Mix_Playing(s.Channel))
        return Mix_Paused(s.Channel) ? ChannelMode::Paused : ChannelMode::Playing;
      return ChannelMode::Stopped;
    }
    if (musicOwner != alias) return ChannelMode::Stopped;
    // The synthesizer goes on for seconds after a MIDI song's last event;
    // the song has ended when its own length says so.
    if (s.IsMidi) return timeline.Mode(alias, now);
    if (Mix_PlayingMusic()) return Mix_PausedMusic() ? ChannelMode::Paused : ChannelMode::Playing;
    return ChannelMode::Stopped;
  }

  bool Run(const MediaRequest& r, ChannelMode& mode) {
    if (r.Verb == MediaVerb::Open) return Open(r);
    auto it = sounds.find(r.Alias);
    if (it == sounds.end()) return false;
    Sound& s = it->second;
    uint32_t now = Now();
    switch (r.Verb) {
      case MediaVerb::Open:
        return false;
      case MediaVerb::Play:
        timeline.PlayFromStart(r.Alias, now);
        if (device && s.IsMusic) StartMusic(r.Alias, s, 0);
        if (device && s.Chunk) StartChunk(s, 0);
        return true;
      case MediaVerb::Resume: {
        ChannelMode before = ModeOf(r.Alias, s);
        timeline.Resume(r.Alias, now);
        if (!device || before == ChannelMode::Playing) return true;
        if (before == ChannelMode::Paused) {
          if (s.IsMusic) {
            Mix_ResumeMusic();
            if (s.IsMidi && midiOut) midiOut->Resume();
          } else {
            Mix_Resume(s.Channel);
          }
          return true;
        }
        if (timeline.Mode(r.Alias, now) != ChannelMode::Playing) return true;
        // Stopped part-way: go on from where it stopped.
        uint32_t from = timeline.PositionMs(r.Alias, now);
        if (s.IsMusic && StartMusic(r.Alias, s, from) != from) {
          timeline.PlayFromStart(r.Alias, now);
        } else if (s.Chunk) {
          StartChunk(s, from);
        }
        return true;
      }
      case MediaVerb::Pause:
        timeline.Pause(r.Alias, now);
        if (device && s.IsMusic && musicOwner == r.Alias) {
          Mix_PauseMusic();
          if (s.IsMidi && midiOut) midiOut->Pause();
        }
        if (device && s.Chunk && Mix_Playing(s.Channel)) Mix_Pause(s.Channel);
        return true;
      case MediaVerb::Stop:
        timeline.Stop(r.Alias, now);
        if (device && s.IsMusic && musicOwner == r.Alias) {
          Mix_HaltMusic();
          if (s.IsMidi && midiOut) midiOut->Halt();
        }
        if (device && s.Chunk) Mix_HaltChannel(s.Channel);
        return true;
      case MediaVerb::Close:
        if (s.IsMusic && musicOwner == r.Alias) FreeMusic();
        FreeSpare(s);
        FreeChunks(s);
        if (s.Channel >= 0) channelUsed[s.Channel] = false;
        timeline.Close(r.Alias);
        sounds.erase(it);
        return true;
      case MediaVerb::Status:
        mode = ModeOf(r.Alias, s);
        return true;
    }
    return false;
  }
};

SdlMedia::SdlMedia()
    : SdlMedia(
          ChooseMidiPlayer(SystemMidiOutputs(), !EnvironmentVariable("TIMIDITY_CFG").empty())) {}
SdlMedia::SdlMedia(MidiPlayer midi) : impl_(std::make_unique<Impl>(midi)) {}
SdlMedia::~SdlMedia() = default;

bool SdlMedia::Run(const MediaRequest& request, ChannelMode& mode) {
  return impl_->Run(request, mode);
}

void SdlMedia::SetMidiOutput(std::unique_ptr<MidiOutput> output) {
  impl_->midiOut = std::move(output);
}

void SdlMedia::LoadSpares() { impl_->LoadSpares(); }

bool SdlMedia::HasDevice() const { return impl_->device; }

SoundTrouble SdlMedia::TakeSoundTrouble() {
  // Without a device nothing is heard: that one notice says it all.
  if (!impl_->device) {
    if (impl_->noDevice == Impl::Notice::Given) return SoundTrouble::None;
    impl_->noDevice = Impl::Notice::Given;
    return SoundTrouble::NoSoundDevice;
  }
  if (impl_->silentMidi != Impl::Notice::Due) return SoundTrouble::None;
  impl_->silentMidi = Impl::Notice::Given;
  return SoundTrouble::NoMidiOutput;
}

}  // namespace hop
