// The most a sound effect can decode to, read from its bytes before any
// decoder runs. Effects are decoded whole into memory; a file of a few
// kilobytes can decode to gigabytes (FLAC frames of one constant sample:
// a dozen bytes for 65535 samples), so the decoded size is bounded first.
//
// The bound holds whatever decoder the mixer uses (libFLAC, libvorbisfile,
// libopusfile and libmpg123 on Linux, the bundled single-file decoders in
// the browser): every place in the file where a decoder could find a frame
// or a packet is counted at the most samples it can give, resampled to the
// mixer's rate. For ordinary files it lies a little above the true size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hop {

// The most sample frames (one sample of every channel) `bytes` can decode
// to at `mixRate` Hz, as the mixer would read it as an effect: RIFF WAVE,
// FLAC, Ogg Vorbis, Ogg Opus and MP3 (after an ID3 tag or from an MPEG-1
// layer III frame at its start, as the mixer recognises it). Nothing for
// what the mixer would read as anything else (MIDI, tracker modules, AIFF,
// VOC), whose decoded size cannot be read from the bytes, or when the
// header the count needs is missing.
std::optional<uint64_t> MostDecodedFrames(const std::string& bytes, uint32_t mixRate);

}  // namespace hop
