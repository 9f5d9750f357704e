// What the operating system tells the program beyond the window: the
// environment, the user's folders, and whether a folder can be written.
// The rules that turn these facts into the program's folders live in
// services/layout; only the facts come from here.
#pragma once

#include <string>

namespace hop {

// True where Windows' rules for folders apply.
bool SystemUsesWindowsRules();

// A path as the system writes it for a person (in messages and the
// caption): on Windows with backslashes between folders, elsewhere as it is.
std::string ShownPath(std::string path);

// An environment variable's value in UTF-8; empty when unset.
std::string EnvironmentVariable(const char* name);

// The home folder from the user database; empty where there is none.
std::string AccountHome();

// True when this process may create files in `folder`.
bool FolderWritable(const std::string& folder);

// The user's pictures folder, with "/" between its parts; empty where there
// is none.
std::string PicturesFolder();

// The language the user chose for the system's own texts, as an ISO 639 code
// ("ja", "en", ...); empty where the system says it only through the
// environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as POSIX systems do.
std::string SystemLanguage();

// True when the program runs under wine, where Windows' graphics calls are
// translated into another system's (ntdll exports wine_get_version); false
// on Windows itself and on other systems.
bool RunningUnderWine();

// How many MIDI outputs the system's own MIDI player has (Windows'
// synthesizer is one); -1 where the program does not use the system's player
// (SDL_mixer synthesizes MIDI itself there).
int SystemMidiOutputs();

}  // namespace hop
