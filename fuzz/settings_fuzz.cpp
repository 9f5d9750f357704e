// Settings files are outside input: any bytes read into settings, and those
// settings, written as a record and read back, are exactly the same eleven.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "shell/settings.h"

namespace {

bool Same(const hop::Settings& a, const hop::Settings& b) {
  return a.SoundOn == b.SoundOn && a.BgmOn == b.BgmOn && a.KeyJump == b.KeyJump &&
         a.KeySpare == b.KeySpare && a.KeyLeft == b.KeyLeft && a.KeyRight == b.KeyRight &&
         a.KeyDown == b.KeyDown && a.KeyUp == b.KeyUp && a.KeyPause == b.KeyPause &&
         a.KeySave == b.KeySave && a.DefaultGame == b.DefaultGame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hop::Settings read;
  hop::ReadSettingsRecord(text, read);

  const std::string record = hop::SettingsRecord(read);
  Check(record.size() >= 2 && record.compare(record.size() - 2, 2, "\r\n") == 0);
  // Read back over settings that differ in every field, so that each of the
  // eleven must come from the record itself.
  hop::Settings back;
  back.SoundOn = !read.SoundOn;
  back.BgmOn = !read.BgmOn;
  for (int16_t hop::Settings::*k :
       {&hop::Settings::KeyJump, &hop::Settings::KeySpare, &hop::Settings::KeyLeft,
        &hop::Settings::KeyRight, &hop::Settings::KeyDown, &hop::Settings::KeyUp,
        &hop::Settings::KeyPause, &hop::Settings::KeySave}) {
    back.*k = static_cast<int16_t>(read.*k ^ 1);
  }
  back.DefaultGame = read.DefaultGame + "x";
  hop::ReadSettingsRecord(record, back);
  Check(Same(read, back));
  Check(hop::SettingsRecord(back) == record);
  return 0;
}
