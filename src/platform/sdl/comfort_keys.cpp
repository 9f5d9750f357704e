#include "platform/sdl/comfort_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace hop {

namespace {

bool Bound(const std::array<int16_t, 8>& bound, std::initializer_list<int> codes) {
  return std::any_of(bound.begin(), bound.end(), [&](int16_t b) {
    return std::find(codes.begin(), codes.end(), b) != codes.end();
  });
}

}  // namespace

ComfortKey ComfortKeyOf(int vk, bool alt, bool ctrl, const std::array<int16_t, 8>& bound) {
  switch (vk) {
    case 112:  // F1
      return Bound(bound, {112}) ? ComfortKey::None : ComfortKey::SettingsScreen;
    case 122:  // F11
      return Bound(bound, {122}) ? ComfortKey::None : ComfortKey::Fullscreen;
    case 123:  // F12
      return Bound(bound, {123}) ? ComfortKey::None : ComfortKey::Screenshot;
    case 13:  // Enter, with Alt
      return alt && !Bound(bound, {18, 164, 165}) ? ComfortKey::Fullscreen : ComfortKey::None;
    case 187:  // = and +
    case 107:  // keypad +
      return ctrl && !Bound(bound, {17, 162, 163}) ? ComfortKey::Larger : ComfortKey::None;
    case 189:  // - and _
    case 109:  // keypad -
      return ctrl && !Bound(bound, {17, 162, 163}) ? ComfortKey::Smaller : ComfortKey::None;
    default:
      return ComfortKey::None;
  }
}

std::string ScreenshotFolder() {
  const char* home = std::getenv("HOME");
  std::string pictures;
  // A fixed command: nothing from outside reaches the shell.
  if (FILE* pipe = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) pictures += buf;
    ::pclose(pipe);
  }
  while (!pictures.empty() && (pictures.back() == '\n' || pictures.back() == '\r')) {
    pictures.pop_back();
  }
  // xdg-user-dir answers the home folder itself when no pictures folder is set.
  bool unset = pictures.empty() || pictures[0] != '/' || (home && pictures == home);
  if (unset) {
    if (!home || !*home) return {};
    pictures = std::string(home) + "/Pictures";
  }
  return pictures + "/Hopscape";
}

}  // namespace hop
