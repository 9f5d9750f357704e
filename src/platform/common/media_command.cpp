/*
 * Turns media requests into command strings and reads such strings back, accepting only the exact
 * forms FormatMediaRequest writes. Text starting "open " goes to ParseOpen, which cuts out the
 * quoted file name and the alias. Any other text is split on single spaces and matched word by
 * word, with an exact word count per verb. IsFileName and IsAliasName bound what the free fields
 * may hold, so no field can add a word or close the quotes early.
 */
#include "platform/common/media_command.h"

#include <vector>

namespace hop {

namespace {

// Only ASCII letters, digits and '_': no space, so an alias can never add a word.
bool IsAliasName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Spaces are allowed because the quotes delimit the name; a '"' would end it early.
bool IsFileName(const std::string& s) {
  if (s.empty()) return false;
  // Unsigned, so bytes of 0x80 and above (such as UTF-8) pass instead of comparing as negative and
  // below 0x20.
  for (unsigned char c : s) {
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Splits on single spaces; an empty word (doubled, leading or trailing
// space) makes the whole string malformed.
bool SplitWords(const std::string& text, std::vector<std::string>& words) {
  size_t start = 0;
  while (true) {
    size_t space = text.find(' ', start);
    // At npos the rest of the text is taken; for "close a" the words are "close", then "a".
    std::string word = text.substr(start, space == std::string::npos ? space : space - start);
    if (word.empty()) return false;
    words.push_back(word);
    if (space == std::string::npos) return true;
    start = space + 1;
  }
}

bool ParseOpen(const std::string& text, MediaRequest& out) {
  const std::string head = "open \"";
  const std::string middle = "\" alias ";
  if (text.compare(0, head.size(), head) != 0) return false;
  // The first quote after the head must end the name, since IsFileName refuses any quote inside
  // it.
  size_t close = text.find('"', head.size());
  if (close == std::string::npos) return false;
  if (text.compare(close, middle.size(), middle) != 0) return false;
  std::string file = text.substr(head.size(), close - head.size());
  // Everything after the alias keyword; a trailing word fails IsAliasName on its space.
  std::string alias = text.substr(close + middle.size());
  if (!IsFileName(file) || !IsAliasName(alias)) return false;
  out.Verb = MediaVerb::Open;
  out.File = file;
  out.Alias = alias;
  return true;
}

}  // namespace

std::string FormatMediaRequest(const MediaRequest& r) {
  switch (r.Verb) {
    case MediaVerb::Open:
      return "open \"" + r.File + "\" alias " + r.Alias;
    case MediaVerb::Play:
      return "play " + r.Alias + " from 0";
    case MediaVerb::Resume:
      return "play " + r.Alias + " notify";
    case MediaVerb::Pause:
      return "pause " + r.Alias + " notify";
    case MediaVerb::Stop:
      return "stop " + r.Alias + " notify";
    case MediaVerb::Close:
      return "close " + r.Alias;
    case MediaVerb::Status:
      return "status " + r.Alias + " mode";
  }
  return {};
}

bool ParseMediaCommand(const std::string& text, MediaRequest& out) {
  // On text shorter than five characters compare sees the whole string, which simply differs.
  if (text.compare(0, 5, "open ") == 0) return ParseOpen(text, out);
  std::vector<std::string> w;
  if (!SplitWords(text, w) || w.size() < 2 || !IsAliasName(w[1])) return false;
  // Filled apart from `out`, so a failed parse leaves the caller's request untouched.
  MediaRequest r;
  r.Alias = w[1];
  const std::string& verb = w[0];
  // Each size test comes before indexing w[2] or w[3], and && stops before an out-of-range read.
  if (verb == "play" && w.size() == 4 && w[2] == "from" && w[3] == "0") {
    r.Verb = MediaVerb::Play;
  } else if (verb == "play" && w.size() == 3 && w[2] == "notify") {
    r.Verb = MediaVerb::Resume;
  } else if (verb == "pause" && w.size() == 3 && w[2] == "notify") {
    r.Verb = MediaVerb::Pause;
  } else if (verb == "stop" && w.size() == 3 && w[2] == "notify") {
    r.Verb = MediaVerb::Stop;
  } else if (verb == "close" && w.size() == 2) {
    r.Verb = MediaVerb::Close;
  } else if (verb == "status" && w.size() == 3 && w[2] == "mode") {
    r.Verb = MediaVerb::Status;
  } else {
    return false;
  }
  out = r;
  return true;
}

}  // namespace hop
