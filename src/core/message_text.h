// A message kept as its parts until it is shown, so that it can be shown in
// the user's language: an English pattern with {0}, {1}... where its parts
// go, each part a message of its own or a value shown as it is (a file name,
// a number, a field's name in the game file).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hop {

struct MessageText {
  std::string Pattern;
  std::vector<MessageText> Parts;
  bool AsIs = false;  // a value: never translated, braces and all
};

inline MessageText Say(std::string pattern, std::vector<MessageText> parts = {}) {
  return MessageText{std::move(pattern), std::move(parts), false};
}

inline MessageText Value(std::string value) { return MessageText{std::move(value), {}, true}; }

inline MessageText Value(long long number) { return Value(std::to_string(number)); }

// The message with each pattern passed through `translate` (which returns
// its argument when it has no translation).
inline std::string Render(const MessageText& m,
                          const std::function<std::string(const std::string&)>& translate) {
  if (m.AsIs) return m.Pattern;
  const std::string pattern = translate(m.Pattern);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      size_t close = pattern.find('}', i);
      size_t n = 0;
      bool number = close != std::string::npos && close > i + 1;
      for (size_t k = i + 1; number && k < close; ++k) {
        number = pattern[k] >= '0' && pattern[k] <= '9';
        n = n * 10 + static_cast<size_t>(pattern[k] - '0');
      }
      if (number && n < m.Parts.size()) {
        out += Render(m.Parts[n], translate);
        i = close;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

// In English, the language the patterns are written in.
inline std::string Render(const MessageText& m) {
  return Render(m, [](const std::string& s) { return s; });
}

}  // namespace hop
