/*
 * Turns script text into ScriptEvent values, and maps key names to virtual-key codes and back.
 * ParseScript reads the text line by line, drops '#' comments, then reads a pass number and a
 * verb; for the key verbs (down, up, tap) it looks each key word up with KeyCodeOf. ScriptKeyName
 * writes names that KeyCodeOf reads back to the same code. A bad line stops parsing with its line
 * number in `error`; events parsed before it stay appended to `events`.
 */
#include "services/script.h"

#include <cctype>
#include <sstream>

#include "core/virtual_keys.h"
#include "core/whole_number.h"

namespace hop {

int KeyCodeOf(const std::string& rawName) {
  std::string name;
  // Upper-casing first lets names match in any case: "space" and "f3" work like "SPACE" and "F3".
  for (char c : rawName) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.empty()) return -1;
  bool digits = true;
  for (char c : name) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  // Two or more digits are a code from 0 to 255: "65" gives 65, and "300" gives -1. A single digit
  // falls through to the next case instead.
  if (digits && name.size() > 1) {
    return static_cast<int>(ParseWholeNumber(name, 0, 255).value_or(-1));
  }
  if (name.size() == 1 && (std::isalpha(static_cast<unsigned char>(name[0])) ||
                           std::isdigit(static_cast<unsigned char>(name[0])))) {
    // "7" gives the code of '7' (55), not 7.
    return name[0];  // letters and digits are their own codes
  }
  if (name == "SPACE") return vk::Space;
  if (name == "ENTER") return vk::Enter;
  if (name == "ESCAPE") return vk::Escape;
  if (name == "DELETE") return vk::Delete;
  if (name == "LEFT") return vk::Left;
  if (name == "UP") return vk::Up;
  if (name == "RIGHT") return vk::Right;
  if (name == "DOWN") return vk::Down;
  // "F1" to "F12" map to consecutive codes from vk::F1. "F13" gives -1. A lone "F" was already
  // taken as a letter above.
  if (name.size() >= 2 && name[0] == 'F') {
    if (std::optional<int64_t> f = ParseWholeNumber(std::string_view(name).substr(1), 1, 12)) {
      return vk::F1 + static_cast<int>(*f) - 1;
    }
  }
  return -1;
}

std::string ScriptKeyName(int code) {
  switch (code) {
    case vk::Space:
      return "SPACE";
    case vk::Enter:
      return "ENTER";
    case vk::Escape:
      return "ESCAPE";
    case vk::Left:
      return "LEFT";
    case vk::Up:
      return "UP";
    case vk::Right:
      return "RIGHT";
    case vk::Down:
      return "DOWN";
    default:
      break;
  }
  // Letters and digits written by their own character round-trip with KeyCodeOf's single-character
  // case.
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
    return std::string(1, static_cast<char>(code));
  }
  if (code >= vk::F1 && code < vk::F1 + 12) return "F" + std::to_string(code - vk::F1 + 1);
  // A code below 10 gets a leading "0", so code 7 is written "07", which KeyCodeOf reads as 7.
  // Plain "7" would read back as 55.
  return (code >= 0 && code < 10 ? "0" : "") + std::to_string(code);
}

bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    auto hash = line.find('#');
    // Cutting at '#' lets a comment follow an event on the same line.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string passText, verb;
    if (!(words >> passText)) continue;  // blank or comment
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    ScriptEvent ev;
    // The pass is a whole number of at least 1.
    std::optional<int64_t> pass = ParseWholeNumber(passText, 1);
    if (!pass) return bad("bad pass number '" + passText + "'");
    ev.Pass = *pass;
    if (!(words >> verb)) return bad("missing event");
    std::string arg;
    if (verb == "down" || verb == "up" || verb == "tap") {
      ev.What = verb == "down" ? ScriptEvent::Kind::Down
                : verb == "up" ? ScriptEvent::Kind::Up
                               : ScriptEvent::Kind::Tap;
      // Every remaining word is a key. For example, "5 tap LEFT SPACE" gives one Tap event with
      // two keys.
      while (words >> arg) {
        int code = KeyCodeOf(arg);
        if (code < 0) return bad("unknown key '" + arg + "'");
        ev.Keys.push_back(code);
      }
      if (ev.Keys.empty()) return bad("no key named");
    } else if (verb == "focus") {
      if (!(words >> arg) || (arg != "off" && arg != "on")) return bad("focus needs off or on");
      ev.What = arg == "off" ? ScriptEvent::Kind::FocusOff : ScriptEvent::Kind::FocusOn;
    } else if (verb == "close") {
      ev.What = ScriptEvent::Kind::Close;
    } else if (verb == "handoff") {
      // The rest of the line, blanks inside kept: paths may hold them.
      ev.What = ScriptEvent::Kind::Handoff;
      // This takes the rest of the line after the verb. Blanks, tabs and carriage returns are
      // trimmed from both ends, while those inside the path are kept.
      std::getline(words, ev.Path);
      const size_t first = ev.Path.find_first_not_of(" \t\r");
      ev.Path = first == std::string::npos
                    ? std::string()
                    : ev.Path.substr(first, ev.Path.find_last_not_of(" \t\r") + 1 - first);
      if (ev.Path.empty()) return bad("handoff needs a path");
    } else {
      return bad("unknown event '" + verb + "'");
    }
    // The key verbs have already consumed every word, so only the other verbs can have leftovers.
    // For example, "10 close now" is refused.
    if (ev.What != ScriptEvent::Kind::Down && ev.What != ScriptEvent::Kind::Up &&
        ev.What != ScriptEvent::Kind::Tap && (words >> arg)) {
      return bad("unexpected '" + arg + "'");
    }
    events.push_back(ev);
  }
  return true;
}

}  // namespace hop
