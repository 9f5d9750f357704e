// The user's language for message boxes, dialog titles and the settings
// screen. The program's own texts are Japanese; other languages come from
// compiled gettext catalogues (<locale folder>/<language>/LC_MESSAGES/
// hopscape.mo), read here directly so that the choice does not depend on
// which locales the machine has installed.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/message_text.h"
#include "core/program.h"

namespace hop {

// "ja" or "en": the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is
// set and not empty decides; where none is, the system's own language (an
// ISO 639 code; Windows sets none of the variables). Japanese when the
// deciding value starts with "ja".
std::string ChooseLanguage(const std::function<std::string(const char* name)>& variable,
                           const std::string& systemLanguage);
std::string MachineLanguage();

// The translations of a compiled catalogue; empty when the file is missing
// or not a catalogue.
std::unordered_map<std::string, std::string> ReadCatalogue(const std::string& path);

// The translations for the language from the first of `localeFolders` that
// holds a catalogue for it; empty when none does.
std::unordered_map<std::string, std::string> LanguageTexts(
    const std::string& language, const std::vector<std::string>& localeFolders);
// Fills p.Translations for the language from the catalogues in `localeFolder`.
void UseLanguage(Program& p, const std::string& language, const std::string& localeFolder);
// The same from the first of `localeFolders` that holds a catalogue for the
// language.
void UseLanguage(Program& p, const std::string& language,
                 const std::vector<std::string>& localeFolders);

// The text in the user's language.
const std::string& Translate(const Program& p, const std::string& text);
// A path as a part of a message: written as the system shows paths to a
// person (on Windows with backslashes).
MessageText PathValue(const std::string& path);
// A message of parts in the user's language, each pattern translated.
std::string Render(const Program& p, const MessageText& m);
// Shows `m` in the window's caption for a moment, in the user's language.
void ShowNotice(Program& p, const MessageText& m);

}  // namespace hop
