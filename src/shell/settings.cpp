#include "shell/settings.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "core/paths.h"
#include "core/whole_number.h"
#include "platform/files.h"
#include "services/layout.h"

namespace hop {

namespace {

// Reads the comma- and line-separated fields of the settings record.
class FieldReader {
 public:
  explicit FieldReader(const std::string& text) : t_(text) {}

  // The next field's text, or nullopt when the record has no more fields.
  std::optional<std::string> Next() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
    if (pos_ >= t_.size()) return std::nullopt;
    std::string field;
    if (t_[pos_] == '"') {
      size_t close = t_.find('"', pos_ + 1);
      if (close == std::string::npos) close = t_.size();
      field = t_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close < t_.size() ? close + 1 : close;
      // Whatever stands between the closing quote and the separator is dropped.
      while (pos_ < t_.size() && !IsSeparator(t_[pos_])) ++pos_;
    } else {
      size_t end = pos_;
      while (end < t_.size() && !IsSeparator(t_[end])) ++end;
      field = t_.substr(pos_, end - pos_);
      while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
      pos_ = end;
    }
    SkipSeparator();
    return field;
  }

 private:
  static bool IsSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }

  void SkipSeparator() {
    if (pos_ >= t_.size()) return;
    if (t_[pos_] == '\r' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }

  const std::string& t_;
  size_t pos_ = 0;
};

// A field that is not valid for its setting leaves that setting as it was.
void ReadBoolean(const std::string& field, bool& setting) {
  if (field == "#TRUE#") setting = true;
  if (field == "#FALSE#") setting = false;
}

// Any 16-bit code is kept as read, negative ones too: the record holds
// whatever the key fields held when it was written.
void ReadKeyCode(const std::string& field, int16_t& setting) {
  if (auto code = ParseWholeNumber(field, std::numeric_limits<int16_t>::min(),
                                   std::numeric_limits<int16_t>::max())) {
    setting = static_cast<int16_t>(*code);
  }
}

std::string BooleanText(bool b) { return b ? "#TRUE#" : "#FALSE#"; }

}  // namespace

std::string SettingsPath(const Program& p) { return SettingsFolder(p) + "/config.dat"; }

bool ReadSettings(Program& p) {
  std::string text;
  if (!ReadFileUpTo(SettingsPath(p), MaxSettingsFileBytes, text)) return false;
  ReadSettingsRecord(text, p.Config);
  return true;
}

void ReadSettingsRecord(const std::string& text, Settings& c) {
  FieldReader fields(text);
  bool* booleans[] = {&c.SoundOn, &c.BgmOn};
  for (bool* b : booleans) {
    std::optional<std::string> f = fields.Next();
    if (!f) return;
    ReadBoolean(*f, *b);
  }
  for (int16_t* k : BoundKeys(c)) {
    std::optional<std::string> f = fields.Next();
    if (!f) return;
    ReadKeyCode(*f, *k);
  }
  // The record cannot hold a name with a double quote, so such a name would
  // not survive the next write: it is not valid here either.
  std::optional<std::string> f = fields.Next();
  if (f && f->find('"') == std::string::npos) c.DefaultGame = *f;
}

std::string SettingsRecord(const Settings& c) {
  std::string r = BooleanText(c.SoundOn) + "," + BooleanText(c.BgmOn);
  for (const int16_t* k : BoundKeys(c)) r += "," + std::to_string(*k);
  r += ",\"" + c.DefaultGame + "\"\r\n";
  return r;
}

void WriteSettings(Program& p) {
  try {
    PrepareFolder(p, SettingsFolder(p));
    ReplaceFileAtomically(SettingsPath(p), SettingsRecord(p.Config));
  } catch (const std::exception&) {
    // The settings are simply not saved; the program ends normally.
  }
}

}  // namespace hop
