// Media commands on the sound device (SDL2_mixer), one channel per alias.
// Effects are decoded whole into chunks, each alias on a mixer channel of
// its own, once their decoded size, counted from their bytes, is known to
// fit (platform/common/sound_size.h; others play streamed, as music); aliases named "BGM_..." and
// MIDI files play as the mixer's one music, MIDI through FluidSynth with a General MIDI soundfont
// (on Windows through the system's synthesizer). Without an audio device, or MIDI without a player,
// every command still keeps its state and nothing is heard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media.h"
#include "platform/platform.h"

namespace hop {

// Who plays MIDI songs.
enum class MidiPlayer {
  Mixer,   // SDL_mixer's own synthesizer (FluidSynth, or Timidity)
  System,  // the system's own, through SDL_mixer's native MIDI (Windows)
  None,    // nobody: the songs keep their time in silence
};

// The player from the system's MIDI outputs (SystemMidiOutputs: -1 where the
// system's player is not used) and whether TIMIDITY_CFG names Timidity's
// configuration. The system's player with no output to play on would fail
// (under wine it crashes inside midiStreamOpen): none then.
MidiPlayer ChooseMidiPlayer(int systemMidiOutputs, bool timidityNamed);

// Plays MIDI songs in place of the mixer (the browser's synthesizer). The
// media layer keeps each song's time itself, so an output only sounds.
class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  // Starts `song` (a Standard MIDI File) from `fromMs`, ending what played.
  virtual void Play(const std::string& song, uint32_t fromMs) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Halt() = 0;
};

class SdlMedia {
 public:
  // MIDI as ChooseMidiPlayer says for this machine.
  SdlMedia();
  explicit SdlMedia(MidiPlayer midi);
  ~SdlMedia();
  SdlMedia(const SdlMedia&) = delete;
  SdlMedia& operator=(const SdlMedia&) = delete;

  // Runs one request. Returns true on success; a status query's answer goes
  // to `mode`. A failed request changes nothing.
  bool Run(const MediaRequest& request, ChannelMode& mode);

  // Loads the copies of music wanted for their next start. The frame loop
  // calls it from its idle time, so the loading costs no frame.
  void LoadSpares();

  // True when an audio device was opened (otherwise the program runs silent).
  bool HasDevice() const;

  // MIDI songs play on `output` from now on instead of the mixer.
  void SetMidiOutput(std::unique_ptr<MidiOutput> output);

  // What the player should be told once: no sound device at all (from the
  // start), or the first MIDI song started with no player to hear it.
  SoundTrouble TakeSoundTrouble();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hop
