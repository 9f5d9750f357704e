/*
 * Picks the user's language ("ja" or "en") and reads compiled message catalogues into a map from
 * original text to translation. ChooseLanguage decides from the environment or the system, and
 * LanguageTexts tries each locale folder in order and takes the first catalogue that reads
 * non-empty. UseLanguage stores that map in the Program, and Translate, Render and ShowNotice look
 * texts up in it, falling back to the original text.
 */
#include "services/messages.h"

#include <cstdint>

#include "core/limits.h"
#include "platform/files.h"
#include "platform/system.h"

namespace hop {

std::string ChooseLanguage(const std::function<std::string(const char* name)>& variable,
                           const std::string& systemLanguage) {
  std::string value;
  // Stops at the first variable set to a non-empty value; for example, an unset LANGUAGE and
  // LC_ALL="ja_JP.UTF-8" give "ja", while LC_ALL="C" gives "en".
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = variable(name);
    if (!value.empty()) break;
  }
  if (value.empty()) value = systemLanguage;
  return value.rfind("ja", 0) == 0 ? "ja" : "en";
}

std::string MachineLanguage() { return ChooseLanguage(EnvironmentVariable, SystemLanguage()); }

std::unordered_map<std::string, std::string> ReadCatalogue(const std::string& path) {
  std::unordered_map<std::string, std::string> out;
  std::string mo;
  // A missing, unreadable or too-large file yields an empty map.
  if (!ReadFileUpTo(path, MaxCatalogueBytes, mo)) return out;
  // A catalogue is written in the byte order of the machine that compiled it;
  // the magic number tells which.
  auto word = [&](size_t at, bool swapped) -> uint64_t {
    // UINT64_MAX marks a read past the end; no 32-bit word can equal it.
    if (at + 4 > mo.size()) return UINT64_MAX;
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      // When swapped, the four bytes are taken in reverse order.
      const uint32_t byte = static_cast<unsigned char>(mo[at + (swapped ? 3 - i : i)]);
      w |= byte << (8 * i);
    }
    return w;
  };
  bool swapped = false;
  if (word(0, false) != 0x950412deu) {
    swapped = true;
    if (word(0, true) != 0x950412deu) return out;
  }
  // The header holds the message count and the offsets of the table of originals and the table of
  // translations.
  const uint64_t count = word(8, swapped), originals = word(12, swapped),
                 translations = word(16, swapped);
  if (count == UINT64_MAX || originals == UINT64_MAX || translations == UINT64_MAX) return out;
  auto text = [&](uint64_t table, uint64_t i, std::string& s) {
    // Each table entry is 8 bytes, a length and then an offset; because both are 32-bit values
    // widened to 64 bits, offset + length cannot overflow.
    const uint64_t length = word(table + 8 * i, swapped), offset = word(table + 8 * i + 4, swapped);
    if (length == UINT64_MAX || offset == UINT64_MAX || offset + length > mo.size()) return false;
    s = mo.substr(offset, length);
    return true;
  };
  for (uint64_t i = 0; i < count; ++i) {
    std::string original, translation;
    // One entry pointing outside the file discards the whole catalogue.
    if (!text(originals, i, original) || !text(translations, i, translation)) return {};
    // The empty original holds the catalogue's header, not a message.
    if (!original.empty() && !translation.empty()) out[original] = translation;
  }
  return out;
}

void UseLanguage(Program& p, const std::string& language, const std::string& localeFolder) {
  UseLanguage(p, language, std::vector<std::string>{localeFolder});
}

std::unordered_map<std::string, std::string> LanguageTexts(
    const std::string& language, const std::vector<std::string>& localeFolders) {
  // The program's own texts are Japanese, the details of the loader's
  // failures English: each language's catalogue gives the others.
  for (const std::string& folder : localeFolders) {
    auto texts = ReadCatalogue(folder + "/" + language + "/LC_MESSAGES/hopscape.mo");
    // An empty result, from a missing file or one without messages, moves on to the next folder.
    if (!texts.empty()) return texts;
  }
  return {};
}

void UseLanguage(Program& p, const std::string& language,
                 const std::vector<std::string>& localeFolders) {
  p.Translations = LanguageTexts(language, localeFolders);
}

// The returned reference is to `text` itself when there is no translation, so the argument must
// outlive the use of the result.
const std::string& Translate(const Program& p, const std::string& text) {
  auto it = p.Translations->find(text);
  return it == p.Translations->end() ? text : it->second;
}

MessageText PathValue(const std::string& path) { return Value(ShownPath(path)); }

std::string Render(const Program& p, const MessageText& m) {
  // Each pattern of the message goes through Translate before Render joins the parts.
  return Render(m, [&p](const std::string& text) { return Translate(p, text); });
}

void ShowNotice(Program& p, const MessageText& m) { p.Sys.ShowNotice(Render(p, m)); }

}  // namespace hop
