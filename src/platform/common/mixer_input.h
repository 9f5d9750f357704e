// Sound files as the mixer is given them. The mixer (SDL_mixer 2.6) crashes
// on two kinds of small damaged files, and the program keeps both from it:
// - it reads ID3v2 tags (at the start of an MP3, in a WAVE file's "id3 "
//   chunk, in an AIFF file's "ID3 " chunk) only for titles the program never
//   shows, and copies each tag frame by the size the frame declares, past
//   the end of its buffer. The tags are blanked: every byte keeps its place
//   and the tag its size, so the decoders, which skip a tag by that size,
//   play the same samples.
// - its FLAC reader takes every frame to have the channels the stream info
//   names, and reads channels a frame lacks from nowhere. Such a file is not
//   given to it.
#pragma once

#include <string>

namespace hop {

// Readies `bytes` for the mixer, in place (their size unchanged). False when
// the mixer must not be given them at all.
bool ReadyForMixer(std::string& bytes);

}  // namespace hop
