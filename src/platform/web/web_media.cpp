#include "platform/web/web_media.h"

#include <emscripten.h>

// The page's synthesizer (web/player/music.js). It starts after the page's first
// gesture and catches up with the song's time then, so a call never waits.
// clang-format off
// A page without the synthesizer (an older page.js with this program) plays
// the songs' time in silence, as the desktop does with no MIDI player.
EM_JS(void, hop_music_play, (const char* song, int size, double fromMs), {
  if (Module.hopscapeMusic) Module.hopscapeMusic.play(HEAPU8.slice(song, song + size), fromMs);
});
EM_JS(void, hop_music_pause, (), { if (Module.hopscapeMusic) Module.hopscapeMusic.pause(); });
EM_JS(void, hop_music_resume, (), { if (Module.hopscapeMusic) Module.hopscapeMusic.resume(); });
EM_JS(void, hop_music_halt, (), { if (Module.hopscapeMusic) Module.hopscapeMusic.halt(); });
// clang-format on

namespace hop {

namespace {

class PageMidi : public MidiOutput {
 public:
  void Play(const std::string& song, uint32_t fromMs) override {
    hop_music_play(song.data(), static_cast<int>(song.size()), static_cast<double>(fromMs));
  }
  void Pause() override { hop_music_pause(); }
  void Resume() override { hop_music_resume(); }
  void Halt() override { hop_music_halt(); }
};

}  // namespace

std::unique_ptr<MidiOutput> MakePageMidi() { return std::make_unique<PageMidi>(); }

}  // namespace hop
