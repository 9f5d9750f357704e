#include "shell/comfort.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "core/limits.h"
#include "core/whole_number.h"
#include "game/loader.h"
#include "platform/files.h"
#include "services/layout.h"
#include "services/messages.h"
#include "shell/library_screen.h"
#include "shell/settings_screen.h"

namespace hop {

namespace {

constexpr std::array<const char*, PadButtonCount> PadButtonNames = {
    "south", "east",       "west",        "north",         "back",           "guide",
    "start", "left-stick", "right-stick", "left-shoulder", "right-shoulder",
};
constexpr int LargestScale = 16;

// A choice between two words.
bool ReadWord(const std::string& value, const char* on, const char* off, bool& choice) {
  if (value != on && value != off) return false;
  choice = value == on;
  return true;
}

template <size_t Slot>
std::string PadText(const ComfortChoices& c) {
  return PadButtonNames[static_cast<size_t>(c.Window.PadKeys[Slot])];
}

template <size_t Slot>
bool ReadPad(const std::string& value, ComfortChoices& c) {
  for (int b = 0; b < PadButtonCount; ++b) {
    if (value == PadButtonNames[static_cast<size_t>(b)]) {
      c.Window.PadKeys[Slot] = PadButton(b);
      return true;
    }
  }
  return false;
}

// Right or Enter goes to the next slower speed, Left to the next faster;
// Enter wraps round from the slowest.
void ChangeSpeed(Program& p, int step) {
  const bool wrap = step == 0;
  if (wrap) step = 1;
  const int count = static_cast<int>(GameSpeeds.size());
  int at = 0;
  for (int i = 0; i < count; ++i) {
    if (GameSpeeds[static_cast<size_t>(i)] == p.Comfort.Choices.SpeedPercent) at = i;
  }
  at += step;
  if (wrap) at = (at + count) % count;
  if (at < 0 || at >= count) return;
  UseGameSpeed(p, GameSpeeds[static_cast<size_t>(at)]);
}

void ChangeScale(Program& p, int step) {
  ComfortChoices c = CurrentComforts(p);
  const int scale = c.Window.Scale + step;
  if (scale < 1 || scale > LargestScale) return;
  c.Window.Scale = scale;
  ApplyComforts(p, c);
}

bool& GhostOf(ComfortChoices& c) { return c.Ghost; }
bool& ShowKeysOf(ComfortChoices& c) { return c.Window.ShowKeys; }
bool& FullscreenOf(ComfortChoices& c) { return c.Window.Fullscreen; }

// Any step turns an on-or-off choice over.
template <bool& (*Of)(ComfortChoices&)>
void Turn(Program& p, int) {
  ComfortChoices c = CurrentComforts(p);
  Of(c) = !Of(c);
  ApplyComforts(p, c);
}

std::string OnOff(const Program& p, bool on) { return Translate(p, on ? "オン" : "オフ"); }

// In the file's order. The first rows are written always, as the first
// files had them; a later one writes no line at its default, so that the
// files of before stay as they were. On the settings screen the game speed
// comes before the window's rows, so that Up from the first row still
// reaches fullscreen.
constexpr std::array<ComfortRow, 9> Rows = {{
    {"scale",
     true,
     "2",
     [](const ComfortChoices& c) { return std::to_string(c.Window.Scale); },
     [](const std::string& v, ComfortChoices& c) {
       // 0 lets the window pick.
       auto k = ParseWholeNumber(v, 0, LargestScale);
       if (k) c.Window.Scale = static_cast<int>(*k);
       return k.has_value();
     },
     {"ウィンドウの倍率", 3,
      [](const Program&, const ComfortChoices& c) {
        return "< " + std::to_string(c.Window.Scale) + " >";
      },
      ChangeScale, +1}},
    {"fullscreen",
     true,
     "on",
     [](const ComfortChoices& c) { return std::string(c.Window.Fullscreen ? "on" : "off"); },
     [](const std::string& v, ComfortChoices& c) {
       return ReadWord(v, "on", "off", c.Window.Fullscreen);
     },
     {"全画面", 4,
      [](const Program& p, const ComfortChoices& c) { return OnOff(p, c.Window.Fullscreen); },
      Turn<FullscreenOf>, 0}},
    {"pad-jump", true, "west", PadText<0>, ReadPad<0>, {}},
    {"pad-spare", true, "north", PadText<1>, ReadPad<1>, {}},
    {"pad-pause", true, "guide", PadText<2>, ReadPad<2>, {}},
    {"pad-save", true, "left-shoulder", PadText<3>, ReadPad<3>, {}},
    {"speed",
     false,
     "75",
     [](const ComfortChoices& c) { return std::to_string(c.SpeedPercent); },
     [](const std::string& v, ComfortChoices& c) {
       auto s = ParseWholeNumber(v, 1, 100);
       if (!s || std::find(GameSpeeds.begin(), GameSpeeds.end(), *s) == GameSpeeds.end()) {
         return false;
       }
       c.SpeedPercent = static_cast<int>(*s);
       return true;
     },
     {"ゲームの速さ", 2,
      [](const Program&, const ComfortChoices& c) {
        return "< " + std::to_string(c.SpeedPercent) + " % >";
      },
      ChangeSpeed, 0}},
    {"ghost",
     false,
     "best-run",
     [](const ComfortChoices& c) { return std::string(c.Ghost ? "best-run" : "off"); },
     [](const std::string& v, ComfortChoices& c) {
       return ReadWord(v, "best-run", "off", c.Ghost);
     },
     {"ゴースト", 0,
      [](const Program& p, const ComfortChoices& c) {
        return Translate(p, c.Ghost ? "最高記録の走り" : "オフ");
      },
      Turn<GhostOf>, 0}},
    {"show-keys",
     false,
     "on",
     [](const ComfortChoices& c) { return std::string(c.Window.ShowKeys ? "on" : "off"); },
     [](const std::string& v, ComfortChoices& c) {
       return ReadWord(v, "on", "off", c.Window.ShowKeys);
     },
     {"キー表示", 1,
      [](const Program& p, const ComfortChoices& c) { return OnOff(p, c.Window.ShowKeys); },
      Turn<ShowKeysOf>, 0}},
}};

void WriteComforts(Program& p, const ComfortChoices& c) {
  try {
    PrepareFolder(p, SettingsFolder(p));
    ReplaceFileAtomically(ComfortPath(p), ComfortRecord(c));
  } catch (const std::exception&) {
    // Not remembered for the next start; nothing else depends on it.
  }
}

void TakeScreenshot(Program& p) {
  MessageText error;
  if (p.Sys.SaveScreenshot(p.Gfx.ScreenBuffer, p.Game.GameTitle, error)) {
    ShowNotice(p, Say("スクリーンショットを保存しました"));
  } else {
    ShowNotice(p, Say("スクリーンショットを保存できません: {0}", {error}));
  }
}

void TellSoundTrouble(Program& p, SoundTrouble trouble) {
  if (trouble == SoundTrouble::NoMidiOutput) {
    ShowNotice(p, Say("MIDI の出力がありません: 音楽は鳴りません"));
  } else if (trouble == SoundTrouble::NoSoundDevice) {
    ShowNotice(p, Say("音を出す装置がありません: 音は鳴りません"));
  }
}

// Where the title menu's "Open" could open a game.
bool GameCanOpen(const Program& p) { return p.Shell.Mode == GameMode::Title && !AnyOverlayOpen(p); }

// The comfort screens, each opened and closed by its own key.
struct Overlay {
  OverlayScreen& Screen;
  void (*Open)(Program&);
  void (*Close)(Program&);
};
enum OverlayIndex : size_t { SettingsOverlay, LibraryOverlay };

std::array<Overlay, 2> Overlays(Program& p) {
  return {{{p.SettingsView.Screen, OpenSettingsScreen, CloseSettingsScreen},
           {p.LibraryView.Screen, OpenLibraryScreen, CloseLibraryScreen}}};
}

// A screen's key opens it, or closes it when it is open. One screen at a
// time: another one open closes first. True when it opened.
bool ToggleOverlay(Program& p, OverlayIndex which) {
  std::array<Overlay, 2> all = Overlays(p);
  if (all[which].Screen.Open) {
    all[which].Close(p);
    return false;
  }
  for (Overlay& o : all) {
    if (o.Screen.Open) o.Close(p);
  }
  all[which].Open(p);
  return true;
}

void OpenGame(Program& p, const std::string& path) {
  // As the title menu's "Open" does once the file is chosen.
  try {
    LoadGame(p, path);
  } catch (const std::exception& e) {
    p.Shell.StepFailures++;
    p.Shell.LastStepFailure = e.what();
  }
}

// Opened now on the title menu; elsewhere it waits for the title menu,
// where the player would open it, and the caption says so.
void OpenDroppedGame(Program& p, const std::string& path) {
  if (!GameCanOpen(p)) {
    p.Comfort.WaitingGame = path;
    ShowNotice(p, Say(GameWaitsNotice));
    return;
  }
  p.Comfort.WaitingGame.clear();
  OpenGame(p, path);
}

}  // namespace

std::string ComfortPath(const Program& p) { return SettingsFolder(p) + "/comfort.ini"; }

std::array<int16_t, 8> BoundKeyCodes(const Settings& c) {
  std::array<int16_t, 8> codes{};
  auto bound = BoundKeys(c);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = *bound[i];
  return codes;
}

std::span<const ComfortRow> ComfortRows() { return Rows; }

int ScreenChoiceCount() {
  return static_cast<int>(std::count_if(Rows.begin(), Rows.end(),
                                        [](const ComfortRow& r) { return r.Screen.Place >= 0; }));
}

const ScreenChoice& ScreenChoiceAt(int place) {
  for (const ComfortRow& row : Rows) {
    if (row.Screen.Place == place) return row.Screen;
  }
  throw std::out_of_range("no settings row " + std::to_string(place));
}

ComfortChoices CurrentComforts(Program& p) {
  ComfortChoices c = p.Comfort.Choices;
  c.Window = p.Sys.Comforts();
  return c;
}

std::string ComfortRecord(const ComfortChoices& c) {
  const ComfortChoices defaults;
  std::string r;
  for (const ComfortRow& row : Rows) {
    const std::string value = row.Write(c);
    if (row.Always || value != row.Write(defaults)) r += std::string(row.Key) + "=" + value + "\n";
  }
  return r;
}

void ReadComfortRecord(const std::string& text, ComfortChoices& c) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    for (const ComfortRow& row : Rows) {
      if (key == row.Key) row.Read(line.substr(eq + 1), c);
    }
  }
}

ComfortChoices PlayerComforts(const std::string& programDir, const Folders& places) {
  ComfortChoices c;
  std::string text;
  // A larger file, or anything but a file, is not read: the defaults stand.
  const std::string path = SettingsFolder(programDir, places) + "/comfort.ini";
  if (ReadFileUpTo(path, MaxComfortFileBytes, text)) ReadComfortRecord(text, c);
  return c;
}

void ApplyComforts(Program& p, const ComfortChoices& c) {
  p.Comfort.Choices = c;
  p.Sys.SetComforts(c.Window);
  // As the window took them: a scale the display cannot hold is not kept.
  p.Comfort.Choices.Window = p.Sys.Comforts();
}

void LoadComforts(Program& p) {
  ApplyComforts(p, PlayerComforts(p.Shell.ProgramDir, p.Shell.Places));
  p.Comfort.Saved = p.Comfort.Choices;
}

void UseGameSpeed(Program& p, int percent) { p.Comfort.Choices.SpeedPercent = percent; }

bool ComfortPass(Program& p) {
  ComfortRequests r = p.Sys.TakeComfortRequests();
  // The window's own keys may have changed its scale or fullscreen.
  p.Comfort.Choices.Window = p.Sys.Comforts();
  // The frame on screen, before the settings screen opens or closes.
  if (r.Screenshot) TakeScreenshot(p);
  TellSoundTrouble(p, r.Sound);
  if (r.DropsRefused) ShowNotice(p, Say(GameRefusedNotice));
  for (const std::string& file : r.DroppedFiles) OpenDroppedGame(p, file);
  bool frozen = AnyOverlayOpen(p);
  if (r.SettingsScreen) {
    frozen = ToggleOverlay(p, SettingsOverlay) || frozen;
  } else if (r.LibraryScreen) {
    frozen = ToggleOverlay(p, LibraryOverlay) || frozen;
  }
  if (p.SettingsView.Screen.Open) SettingsScreenStep(p, r.PadButton);
  if (p.LibraryView.Screen.Open) {
    // A game chosen there opens as a dropped one does.
    const std::string chosen = LibraryScreenStep(p, r.PadButton);
    if (!chosen.empty()) OpenDroppedGame(p, chosen);
  }
  // The title menu is shown again (after a round, or a comfort screen
  // closed on it): a game that waited opens before its first frame.
  if (!p.Comfort.WaitingGame.empty() && GameCanOpen(p)) {
    const std::string waiting = std::move(p.Comfort.WaitingGame);
    p.Comfort.WaitingGame.clear();
    OpenGame(p, waiting);
  }
  p.Comfort.Choices.Window = p.Sys.Comforts();
  if (!(p.Comfort.Choices == p.Comfort.Saved)) {
    WriteComforts(p, p.Comfort.Choices);
    p.Comfort.Saved = p.Comfort.Choices;
  }
  p.Sys.SetGameKeys(BoundKeyCodes(p.Config));
  return frozen;
}

}  // namespace hop
