// A program's command-line options, kept in one table that its parser loops
// over and its --help prints, so that neither can leave an option out.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace hop {

// One option as --help shows it.
struct OptionText {
  std::string_view Name;   // "--seed"
  std::string_view Value;  // the value's placeholder ("N"); empty when it takes none
  std::string_view Help;   // one line
};

// One option of a parser: its text and what it does with its value.
template <typename Options>
struct OptionRule {
  OptionText Text;
  // False when the value is not one the option takes (with `error`, where
  // the parser reports one).
  bool (*Apply)(Options& options, const std::string& value, std::string& error);
};

// The rule for `name`; null when the table has none.
template <typename Options>
const OptionRule<Options>* FindOption(const std::vector<OptionRule<Options>>& rules,
                                      std::string_view name) {
  for (const OptionRule<Options>& rule : rules) {
    if (rule.Text.Name == name) return &rule;
  }
  return nullptr;
}

// Where reading the options stopped.
struct OptionsRead {
  size_t Used = 0;     // the arguments read, from the front
  bool Whole = false;  // every argument was read
  std::string Error;   // why reading stopped early, when there is something to say
};

// The one loop over a program's arguments. An option's rule applies it, with
// the next argument as its value when it takes one; an argument that names
// no option goes to `other(argument, error)`, which takes it (true: a game,
// a folder) or ends the reading there (false, with `error` when that is a
// fault). An option without its value, or one its rule refuses, ends the
// reading too, at that option.
template <typename Options, typename Other>
OptionsRead ReadOptions(const std::vector<OptionRule<Options>>& rules,
                        const std::vector<std::string>& args, Options& options, Other&& other) {
  OptionsRead r;
  for (; r.Used < args.size(); ++r.Used) {
    const std::string& a = args[r.Used];
    const OptionRule<Options>* rule = FindOption(rules, a);
    if (!rule) {
      if (!other(a, r.Error)) return r;
      continue;
    }
    const bool takesValue = !rule->Text.Value.empty();
    if (takesValue && r.Used + 1 >= args.size()) {
      r.Error = a + " needs a value";
      return r;
    }
    if (!rule->Apply(options, takesValue ? args[r.Used + 1] : std::string(), r.Error)) return r;
    if (takesValue) ++r.Used;
  }
  r.Whole = true;
  return r;
}

template <typename Options>
std::vector<OptionText> TextsOf(const std::vector<OptionRule<Options>>& rules) {
  std::vector<OptionText> texts;
  for (const OptionRule<Options>& rule : rules) texts.push_back(rule.Text);
  return texts;
}

// Answered by every program when given alone.
inline const std::vector<OptionText>& AnswerOptions() {
  static const std::vector<OptionText> answers = {
      {"--help", "", "print this help and exit"},
      {"--version", "", "print the version and exit"},
  };
  return answers;
}

// The text of --help: the usage lines, what the program does, then every
// option, the answers last, one a line with their help in one column.
inline std::string HelpText(std::string_view usage, std::string_view about,
                            const std::vector<OptionText>& options) {
  std::vector<OptionText> all = options;
  all.insert(all.end(), AnswerOptions().begin(), AnswerOptions().end());
  auto label = [](const OptionText& o) {
    std::string s(o.Name);
    if (!o.Value.empty()) s += " " + std::string(o.Value);
    return s;
  };
  size_t width = 0;
  for (const OptionText& o : all) width = std::max(width, label(o).size());
  std::string text = std::string(usage) + std::string(about) + "\nOptions:\n";
  for (const OptionText& o : all) {
    const std::string l = label(o);
    text += "  " + l + std::string(width - l.size() + 2, ' ') + std::string(o.Help) + '\n';
  }
  return text;
}

}  // namespace hop
