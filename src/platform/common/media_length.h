// What kind of sound a file holds and how long it plays, read from its bytes
// without an audio device. The headless backend times playback with it, and
// the desktop backend uses it for MIDI, whose end the mixer reports seconds
// late, and whenever no audio device could be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/limits.h"

namespace hop {

enum class SoundKind { Wave, Midi, OggVorbis, OggOpus, Flac, Mp3 };

struct SoundInfo {
  SoundKind Kind = SoundKind::Wave;
  uint32_t LengthMs = 0;  // rounded up: the first millisecond at which playback has ended
};

// RIFF WAVE: PCM and float frames from the data chunk; compressed data from
// its fact chunk, else from the byte rate.
std::optional<uint32_t> WaveLengthMs(const std::string& bytes);
// Standard MIDI File, format 0 or 1: the last event of any track (its end
// marker included) on the tempo map.
std::optional<uint32_t> MidiLengthMs(const std::string& bytes);
// Ogg Vorbis or Opus: the last page's granule position.
std::optional<uint32_t> OggLengthMs(const std::string& bytes, SoundKind& kind);
// FLAC: the sample count of its stream info (absent count: unknown).
std::optional<uint32_t> FlacLengthMs(const std::string& bytes);
// MPEG audio (MP3): the frames counted from the start, after an ID3 tag.
std::optional<uint32_t> Mp3LengthMs(const std::string& bytes);

// Reads a whole sound file into memory; false when it cannot be read, is no
// regular file, or is larger than MaxSoundFileBytes (such a sound does not
// open).
bool ReadSoundFile(const std::string& path, std::string& bytes);

// Recognises the formats above by their contents (not by the file name).
// Anything else, or a file of one of them whose length cannot be read, is
// not taken as a sound.
std::optional<SoundInfo> ProbeSound(const std::string& bytes);

}  // namespace hop
