#include "shell/comfort.h"

#include <algorithm>
#include <exception>
#include <sstream>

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
constexpr std::array<const char*, 4> PadKeyFields = {"pad-jump", "pad-spare", "pad-pause",
                                                     "pad-save"};
constexpr int LargestScale = 16;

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

std::string ComfortRecord(const ComfortChoices& c) {
  std::string r = "scale=" + std::to_string(c.Scale) + "\n";
  r += std::string("fullscreen=") + (c.Fullscreen ? "on" : "off") + "\n";
  for (size_t i = 0; i < PadKeyFields.size(); ++i) {
    r += std::string(PadKeyFields[i]) + "=" + PadButtonNames[static_cast<size_t>(c.PadKeys[i])] +
         "\n";
  }
  // Full speed is the default and writes no line, so earlier files stay as they were.
  if (c.SpeedPercent != 100) r += "speed=" + std::to_string(c.SpeedPercent) + "\n";
  // So are the ghost and the keys shown off.
  if (c.Ghost) r += "ghost=best-run\n";
  if (c.ShowKeys) r += "show-keys=on\n";
  return r;
}

void ReadComfortRecord(const std::string& text, ComfortChoices& c) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "scale") {
      // 0 lets the window pick.
      if (auto k = ParseWholeNumber(value, 0, LargestScale)) c.Scale = static_cast<int>(*k);
    } else if (key == "fullscreen") {
      if (value == "on" || value == "off") c.Fullscreen = value == "on";
    } else if (key == "ghost") {
      if (value == "best-run" || value == "off") c.Ghost = value == "best-run";
    } else if (key == "show-keys") {
      if (value == "on" || value == "off") c.ShowKeys = value == "on";
    } else if (key == "speed") {
      auto s = ParseWholeNumber(value, 1, 100);
      if (s && std::find(GameSpeeds.begin(), GameSpeeds.end(), *s) != GameSpeeds.end()) {
        c.SpeedPercent = static_cast<int>(*s);
      }
    } else {
      for (size_t i = 0; i < PadKeyFields.size(); ++i) {
        if (key != PadKeyFields[i]) continue;
        for (int b = 0; b < PadButtonCount; ++b) {
          if (value == PadButtonNames[static_cast<size_t>(b)]) c.PadKeys[i] = PadButton(b);
        }
      }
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

void LoadComforts(Program& p) {
  p.Sys.SetComforts(PlayerComforts(p.Shell.ProgramDir, p.Shell.Places));
  p.Comfort.Saved = p.Sys.Comforts();
  p.Comfort.SpeedPercent = p.Comfort.Saved.SpeedPercent;
}

void UseGameSpeed(Program& p, int percent) {
  ComfortChoices c = p.Sys.Comforts();
  c.SpeedPercent = percent;
  p.Sys.SetComforts(c);
  p.Comfort.SpeedPercent = percent;
}

bool ComfortPass(Program& p) {
  ComfortRequests r = p.Sys.TakeComfortRequests();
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
  ComfortChoices now = p.Sys.Comforts();
  p.Comfort.SpeedPercent = now.SpeedPercent;
  if (!(now == p.Comfort.Saved)) {
    WriteComforts(p, now);
    p.Comfort.Saved = now;
  }
  p.Sys.SetGameKeys(BoundKeyCodes(p.Config));
  return frozen;
}

}  // namespace hop
