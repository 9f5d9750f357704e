// One value on one line of a text file (the library, replays): a backslash,
// a line break or a carriage return in it is written as an escape, so that
// a path or a title from outside can never start a line of its own.
#pragma once

#include <string>

namespace hop {

inline std::string EscapeLine(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// False for an escape that EscapeLine does not write.
inline bool UnescapeLine(const std::string& v, std::string& out) {
  out.clear();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    if (++i == v.size()) return false;
    if (v[i] == '\\') {
      out += '\\';
    } else if (v[i] == 'n') {
      out += '\n';
    } else if (v[i] == 'r') {
      out += '\r';
    } else {
      return false;
    }
  }
  return true;
}

// Whether a value must be escaped to stay on its line.
inline bool BreaksLine(const std::string& v) {
  return v.find_first_of("\r\n") != std::string::npos;
}

}  // namespace hop
