/*
 * Runs the settings screen as an overlay with three kinds of rows: eight that bind keyboard keys,
 * four that bind gamepad buttons, and the screen choices after them. Each SettingsScreenStep reads
 * this pass's presses and then acts. While waiting, it binds the next key or button. Otherwise it
 * moves the cursor, changes a choice, starts a wait or closes. Every pass that leaves the screen
 * open ends by redrawing it whole. Key bindings go to p.Config and are written to the settings
 * file at once; pad buttons go through the comfort choices.
 */
#include "shell/settings_screen.h"

#include <array>

#include "core/virtual_keys.h"
#include "services/draw.h"
#include "services/messages.h"
#include "shell/comfort.h"
#include "shell/overlay_screen.h"
#include "shell/settings.h"

namespace hop {

namespace {

constexpr int KeyRows = 8;
constexpr int PadRows = 4;
// Rows from here change a choice; the rows above bind a key or a button.
constexpr int FirstChoiceRow = KeyRows + PadRows;

// The rows' words in the program's own language, Japanese; the user's
// language comes from the message catalogue.
constexpr std::array<const char*, KeyRows> KeyLabels = {
    "ジャンプ", "予備", "左", "右", "下", "上", "ポーズ", "セーブ",
};
constexpr std::array<const char*, PadRows> PadLabels = {
    "パッド: ジャンプ",
    "パッド: 予備",
    "パッド: ポーズ",
    "パッド: セーブ",
};

constexpr std::array<const char*, PadButtonCount> PadButtonLabels = {
    "South (A)", "East (B)", "West (X)", "North (Y)",  "Back",       "Guide",
    "Start",     "L stick",  "R stick",  "L shoulder", "R shoulder",
};

// Valid only for key rows 0 to 7, the indexes BoundKeys holds.
int16_t* KeyField(Settings& c, int row) { return BoundKeys(c)[static_cast<size_t>(row)]; }

// Binds `vk` to the row's key; a key already bound elsewhere takes the
// row's old key instead, so no key is ever bound twice.
void BindKey(Program& p, int row, int vk) {
  int16_t* field = KeyField(p.Config, row);
  for (int other = 0; other < KeyRows; ++other) {
    int16_t* f = KeyField(p.Config, other);
    // This runs before the row's own field is overwritten, so the other row gets the old key: if
    // row 0 holds Space and row 2 holds A, binding A to row 0 leaves Space on row 2.
    if (other != row && *f == vk) *f = *field;
  }
  *field = static_cast<int16_t>(vk);
  WriteSettings(p);
}

void BindPadButton(Program& p, int row, PadButton b) {
  ComfortChoices c = CurrentComforts(p);
  PadButton& slot = c.Window.PadKeys[static_cast<size_t>(row)];
  for (PadButton& other : c.Window.PadKeys) {
    // Pad slots swap the same way as keys; comparing addresses skips the slot being bound.
    if (&other != &slot && other == b) other = slot;
  }
  slot = b;
  ApplyComforts(p, c);
}

int RowCount() { return FirstChoiceRow + ScreenChoiceCount(); }

// Only for rows at or after FirstChoiceRow: row 12 is screen choice 0.
const ScreenChoice& ChoiceAt(int row) { return ScreenChoiceAt(row - FirstChoiceRow); }

void Draw(Program& p) {
  const SettingsScreenState& s = p.SettingsView;
  const int cursor = s.Screen.Row;
  DimFrozenFrame(p, s.Screen.FrozenFrame);
  const Colour white = Rgb(255, 255, 255);
  const Colour grey = Rgb(170, 170, 170);
  const Colour mark = Rgb(60, 60, 140);
  DrawText(p, 8, 3, 10, white, Translate(p, "設定"));
  constexpr int Top = 22, Pitch = 11, Size = 8;
  const ComfortChoices c = CurrentComforts(p);
  for (int row = 0; row < RowCount(); ++row) {
    int y = Top + row * Pitch;
    // The highlight fills the row's pitch: for row 0, y is 22 and the box runs from 21 to 31.
    if (row == cursor) FillBox(p, 4, y - 1, 219, y + Pitch - 2, mark);
    std::string label, value;
    if (row < KeyRows) {
      label = Translate(p, KeyLabels[static_cast<size_t>(row)]);
      value = KeyName(*KeyField(p.Config, row));
    } else if (row < FirstChoiceRow) {
      label = Translate(p, PadLabels[static_cast<size_t>(row - KeyRows)]);
      // The bound PadButton's value indexes PadButtonLabels directly.
      value = PadButtonLabels[static_cast<size_t>(
          c.Window.PadKeys[static_cast<size_t>(row - KeyRows)])];
    } else {
      label = Translate(p, ChoiceAt(row).Label);
      value = ChoiceAt(row).Shown(p, c);
    }
    // While a bind waits, the cursor row shows dots instead of its current value.
    if (row == cursor && s.Waiting) value = "...";
    DrawText(p, 10, y, Size, white, label);
    DrawText(p, 124, y, Size, row == cursor ? white : grey, value);
  }
  // The pad hint serves every waiting row from 8 on, but Waiting is set only on rows below
  // FirstChoiceRow.
  const std::string hint =
      Translate(p, !s.Waiting         ? "Enter: 変更   Esc/F1: 閉じる"
                   : cursor < KeyRows ? "新しいキーを押してください (Esc: 取消)"
                                      : "パッドのボタンを押してください (Esc: 取消)");
  DrawText(p, 8, Top + RowCount() * Pitch + 4, Size, grey, hint);
}

}  // namespace

std::string KeyName(int code) {
  // Letters and digits are named by their own character, their codes being their ASCII values: 65
  // gives "A".
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
    return std::string(1, static_cast<char>(code));
  }
  // Codes from F1 up to F12 are numbered from 1, so F1 + 4 gives "F5".
  if (code >= vk::F1 && code < vk::F13) return "F" + std::to_string(code - vk::F1 + 1);
  if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9)
    return "Num " + std::to_string(code - vk::Numpad0);
  switch (code) {
    case vk::Backspace:
      return "Backspace";
    case vk::Tab:
      return "Tab";
    case vk::Enter:
      return "Enter";
    case vk::Shift:
      return "Shift";
    case vk::Control:
      return "Ctrl";
    case vk::Alt:
      return "Alt";
    case vk::Space:
      return "Space";
    case vk::Left:
      return "Left";
    case vk::Up:
      return "Up";
    case vk::Right:
      return "Right";
    case vk::Down:
      return "Down";
    case vk::LeftShift:
      return "Left Shift";
    case vk::RightShift:
      return "Right Shift";
    case vk::LeftControl:
      return "Left Ctrl";
    case vk::RightControl:
      return "Right Ctrl";
    case vk::LeftAlt:
      return "Left Alt";
    case vk::RightAlt:
      return "Right Alt";
    default:
      // Any other code shows its number, including negative codes kept from the settings file.
      return "Key " + std::to_string(code);
  }
}

// Clears any wait left from an earlier opening, then draws once so the screen shows before its
// first step.
void OpenSettingsScreen(Program& p) {
  p.SettingsView.Waiting = false;
  OpenOverlay(p, p.SettingsView.Screen);
  Draw(p);
}

void CloseSettingsScreen(Program& p) {
  p.SettingsView.Waiting = false;
  CloseOverlay(p, p.SettingsView.Screen);
}

void SettingsScreenStep(Program& p, int padButton) {
  SettingsScreenState& s = p.SettingsView;
  OverlayScreen& screen = s.Screen;
  // Read before any branch, so the record of keys down stays current while a bind waits.
  const OverlayKeys keys = ReadOverlayKeys(p, screen);
  const Settings& k = p.Config;
  const int row = screen.Row;
  if (s.Waiting) {
    if (keys[vk::Escape]) {
      s.Waiting = false;
    } else if (row < KeyRows && keys.FirstPressed != 0) {
      BindKey(p, row, keys.FirstPressed);
      s.Waiting = false;
    } else if (row >= KeyRows && row < FirstChoiceRow && padButton >= 0 &&
               padButton < PadButtonCount) {
      BindPadButton(p, row - KeyRows, PadButton(padButton));
      s.Waiting = false;
    }
  } else if (keys[vk::Escape]) {
    // Returns before Draw, so nothing is drawn over the frame that was just restored.
    CloseSettingsScreen(p);
    return;
  } else if (MoveOverlayCursor(screen, keys, k, RowCount())) {
    // Up or Down: nothing more this pass.
  } else if (row >= FirstChoiceRow && keys.Hit(vk::Left, k.KeyLeft)) {
    ChoiceAt(row).Change(p, -1);
  } else if (row >= FirstChoiceRow && keys.Hit(vk::Right, k.KeyRight)) {
    ChoiceAt(row).Change(p, +1);
  } else if (keys.Hit(vk::Enter, k.KeyJump)) {
    if (row < FirstChoiceRow) {
      s.Waiting = true;
    } else {
      ChoiceAt(row).Change(p, ChoiceAt(row).EnterStep);
    }
  }
  // Also runs after a bind or a cancel, so the new value shows on the same pass.
  Draw(p);
}

}  // namespace hop
