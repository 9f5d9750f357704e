/*
 * Turns the viewer's inputs into commands: fixed keyboard keys and the run's bound game keys
 * become ViewerKeys, a text list becomes ViewerSteps sorted by Tick, and each viewer speed gets a
 * caption mark. The sort lets the viewer take a list's steps by moving one index forward past
 * every step whose Tick has come.
 */
#include "replay/viewer_controls.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "core/virtual_keys.h"
#include "core/whole_number.h"
#include "services/replay_file.h"

namespace hop {

// Fixed keys come first, and the viewer acts on a key only once per scan, with its first command.
// If the run's save key were bound to 'P', for example, 'P' would still pause rather than go to
// the start.
std::vector<ViewerKey> ViewerKeys(const std::array<int16_t, 8>& gameKeys) {
  std::vector<ViewerKey> keys = {
      {vk::Space, ViewerCommand::PauseResume}, {'P', ViewerCommand::PauseResume},
      {vk::Period, ViewerCommand::Step},       {vk::Down, ViewerCommand::Slower},
      {vk::Up, ViewerCommand::Faster},         {vk::Left, ViewerCommand::Back},
      {vk::Right, ViewerCommand::Forward},     {vk::Home, ViewerCommand::ToStart},
      {vk::Escape, ViewerCommand::Stop},
  };
  // Bound keys in order: jump, spare, left, right, down, up, pause, save.
  const std::array<ViewerCommand, 8> padded = {ViewerCommand::None,        ViewerCommand::None,
                                               ViewerCommand::Back,        ViewerCommand::Forward,
                                               ViewerCommand::Slower,      ViewerCommand::Faster,
                                               ViewerCommand::PauseResume, ViewerCommand::ToStart};
  // Slots 0 and 1 (jump, spare) have no command, so six bound keys are added after the nine fixed
  // ones.
  for (size_t i = 0; i < gameKeys.size(); ++i) {
    if (padded[i] != ViewerCommand::None) keys.push_back({gameKeys[i], padded[i]});
  }
  return keys;
}

const char* ViewerKeysHelp() {
  return "Watching a run (--replay, and Watch on F2):\n"
         "  Space, P        pause or resume\n"
         "  .               one pass forward (pauses)\n"
         "  Down, Up        slower, faster: x1/4, x1/2, x1, x2, x4\n"
         "  Left, Right     back, forward 5 seconds\n"
         "  Home            go to the start\n"
         "  Escape          stop watching\n"
         "  A gamepad: Start pauses or resumes, the d-pad seeks (left, right) and sets\n"
         "  the speed (down, up), Back goes to the start.\n";
}

// A line is valid only with a tick from 1 to MaxReplayPass, a known word, a pass only after
// "seek", and nothing more. "30 seek 500" gives {30, SeekTo, 500}, while "30 step 5" and "0 pause"
// fail. Steps already in `out`, and those from earlier lines when a later line fails, stay there.
bool ParseViewerScript(const std::string& text, std::vector<ViewerStep>& out, std::string& error) {
  static const std::map<std::string, ViewerCommand> words = {
      {"pause", ViewerCommand::PauseResume}, {"step", ViewerCommand::Step},
      {"slower", ViewerCommand::Slower},     {"faster", ViewerCommand::Faster},
      {"back", ViewerCommand::Back},         {"forward", ViewerCommand::Forward},
      {"start", ViewerCommand::ToStart},     {"seek", ViewerCommand::SeekTo},
      {"stop", ViewerCommand::Stop}};
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Drops the carriage return of a CRLF line so the last field and the comment test see plain
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string tick, word, pass, more;
    // Fields that are missing stay empty, so an absent pass reads as "" and the test below can
    // require it or forbid it.
    fields >> tick >> word >> pass >> more;
    const auto t = ParseWholeNumber(tick, 1, MaxReplayPass);
    const auto w = words.find(word);
    const bool seek = w != words.end() && w->second == ViewerCommand::SeekTo;
    const auto p = ParseWholeNumber(pass, 1, MaxReplayPass);
    if (!t || w == words.end() || !more.empty() || (seek ? !p : !pass.empty())) {
      error = "line " + std::to_string(number) + ": not a viewer command: " + line;
      return false;
    }
    out.push_back({*t, w->second, seek ? *p : 0});
  }
  // The stable sort keeps file order among equal ticks, so two "10 faster" lines step the speed up
  // twice, in order.
  std::stable_sort(out.begin(), out.end(),
                   [](const ViewerStep& a, const ViewerStep& b) { return a.Tick < b.Tick; });
  return true;
}

// Only the four speeds other than the run's own get a mark; 100 and any other value give "", which
// the caption leaves out.
std::string SpeedMark(int percent) {
  switch (percent) {
    case 25:
      return "\xC3\x97\xC2\xBC";  // ×¼
    case 50:
      return "\xC3\x97\xC2\xBD";  // ×½
    case 200:
      return "\xC3\x97"
             "2";
    case 400:
      return "\xC3\x97"
             "4";
    default:
      return "";
  }
}

}  // namespace hop
