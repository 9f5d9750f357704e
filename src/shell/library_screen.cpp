#include "shell/library_screen.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/limits.h"
#include "core/paths.h"
#include "core/seconds.h"
#include "core/virtual_keys.h"
#include "platform/files.h"
#include "services/draw.h"
#include "services/layout.h"
#include "services/messages.h"
#include "services/replay_file.h"
#include "shell/library.h"
#include "shell/overlay_screen.h"

namespace hop {

namespace {

constexpr int Top = 20;
constexpr int Pitch = 34;
constexpr int VisibleRows = 4;
constexpr int Size = 8;

// Days since 1970-01-01 as a date (proleptic Gregorian, UTC).
std::string DateOf(int64_t seconds) {
  int64_t z = seconds / 86400 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(y) + "-" + two(m) + "-" + two(d);
}

void DrawRecords(Program& p, const LibraryEntry& e, int y) {
  const Colour white = Rgb(255, 255, 255);
  const GameRecords& r = e.Records;
  auto count = [&](const char* word, int64_t n) {
    return Translate(p, word) + " " + std::to_string(n);
  };
  DrawText(p, 8, y, Size, white,
           count("開始", r.Started) + "   " + count("再開", r.Resumed) + "   " +
               count("クリア", r.Clears));
  DrawText(p, 8, y + 11, Size, white,
           count("ミス", r.Misses) + "   " + count("時間切れ", r.TimeOvers));
  std::string best = Translate(p, "最高記録") + ": ";
  if (r.BestTimeLeft < 0) {
    best += Translate(p, "なし");
  } else {
    // Frames and, beside them, the seconds they last at full speed.
    best += Translate(p, "残り時間") + " " + std::to_string(r.BestTimeLeft) + " (" +
            PassesAsSeconds(r.BestTimeLeft) + " s)";
    if (r.BestAssisted) best += " (" + Translate(p, "アシスト") + ")";
  }
  DrawText(p, 8, y + 22, Size, white, best);
}

// The selected game's best run, when one is kept; empty otherwise.
std::string BestRunOf(const Program& p) {
  const LibraryState& l = p.Library;
  const int row = p.LibraryView.Screen.Row;
  if (row < 0 || row >= static_cast<int>(l.Games.size())) return {};
  const std::string path =
      LibraryFolder(p) + "/" + l.Games[static_cast<size_t>(row)].Sha256 + ".replay";
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(path), ec) ? path : std::string();
}

// "Export run": the selected game's best run, written where the player
// chooses, whole or not at all.
void ExportBestRun(Program& p) {
  const std::string run = BestRunOf(p);
  if (run.empty()) return;
  const LibraryEntry& e = p.Library.Games[static_cast<size_t>(p.LibraryView.Screen.Row)];
  std::string bytes, error;
  ReplayData r;
  if (!ReadFileUpTo(run, MaxReplayFileBytes, bytes) || !ParseReplay(bytes, r, error)) {
    p.Sys.ShowNotice(Translate(p, "最高記録を読めません"));
    return;
  }
  std::string path = p.Sys.AskSaveFile(
      Translate(p, "最高記録を書き出す"), Translate(p, "Hopscapeリプレイ(*.replay)"), "*.replay",
      DialogFolder(p), ExportedRunName(e.Title.empty() ? "run" : e.Title, r.End),
      Translate(p, "ファイルを選ぶダイアログを開けません（zenity も kdialog も見つかりません）。"));
  if (path.empty()) return;
  // What is double-clicked later opens as a run; a file of that name the
  // dialog did not ask about is never written over.
  std::error_code ec;
  if (!IsRunFileName(path) && !std::filesystem::exists(PathOf(path + ".replay"), ec) && !ec) {
    path += ".replay";
  }
  try {
    ReplaceFileAtomically(path, bytes);
    p.Sys.ShowNotice(Translate(p, "最高記録を書き出しました"));
  } catch (const std::exception&) {
    p.Sys.MessageBox(MessageIcon::Warning, Translate(p, "エラー"),
                     Translate(p, "最高記録を書き出せませんでした:") + "\n" + path);
  }
}

// The file of the game in `row` was gone when the screen opened.
bool GameMissing(const LibraryScreenState& v, int row) {
  const auto at = static_cast<size_t>(row);
  return at < v.Missing.size() && v.Missing[at];
}

void Draw(Program& p) {
  const LibraryState& l = p.Library;
  const LibraryScreenState& v = p.LibraryView;
  const int cursor = v.Screen.Row;
  Surface& screen = p.Gfx.ScreenBuffer;
  DimFrozenFrame(p, v.Screen.FrozenFrame);
  const Colour white = Rgb(255, 255, 255);
  const Colour grey = Rgb(170, 170, 170);
  const Colour mark = Rgb(60, 60, 140);
  const Colour gone = Rgb(255, 120, 120);
  DrawText(p, 8, 3, 10, white, Translate(p, "ライブラリ"));
  if (l.Refused) {
    DrawText(p, 8, Top, Size, gone, Translate(p, "ライブラリのファイルを読めません"));
  } else if (l.Games.empty()) {
    DrawText(p, 8, Top, Size, grey, Translate(p, "まだゲームがありません"));
  }
  const int count = static_cast<int>(l.Games.size());
  // The games of this run stand below the notice of a library not read.
  const int top = l.Refused ? Top + 12 : Top;
  const int rows = l.Refused ? VisibleRows - 1 : VisibleRows;
  const int first = std::clamp(cursor - rows + 1, 0, std::max(0, count - rows));
  for (int i = first; i < count && i < first + rows; ++i) {
    const auto at = static_cast<size_t>(i);
    const LibraryEntry& e = l.Games[at];
    const int y = top + (i - first) * Pitch;
    if (i == cursor) FillBox(p, 4, y - 1, 219, y + Pitch - 2, mark);
    if (at < v.Thumbnails.size()) {
      const Surface& thumb = v.Thumbnails[at];
      BlockCopy(screen, 6, y, thumb.W, thumb.H, thumb, 0, 0);
    }
    DrawText(p, 44, y + 3, Size, white, e.Title.empty() ? e.Path : e.Title);
    if (GameMissing(v, i)) {
      DrawText(p, 44, y + 17, Size, gone, Translate(p, "ファイルがありません"));
    } else {
      DrawText(p, 44, y + 17, Size, grey, DateOf(e.LastPlayed));
    }
  }
  if (cursor >= 0 && cursor < count) {
    DrawRecords(p, l.Games[static_cast<size_t>(cursor)], top + rows * Pitch + 2);
  }
  if (p.Can.WatchRuns && !BestRunOf(p).empty()) {
    std::string hint = Translate(p, "W: 最高記録を見る");
    if (p.Can.ExportRuns) hint += "   " + Translate(p, "E: 書き出す");
    DrawText(p, 8, 200, Size, grey, hint);
  }
  DrawText(p, 8, 212, Size, grey, Translate(p, "Enter: 開く   Del: 忘れる   Esc/F2: 閉じる"));
}

void LookAtGames(Program& p) {
  const LibraryState& l = p.Library;
  LibraryScreenState& v = p.LibraryView;
  v.Missing.assign(l.Games.size(), false);
  v.Thumbnails.assign(l.Games.size(), Surface{});
  for (size_t i = 0; i < l.Games.size(); ++i) {
    std::error_code ec;
    v.Missing[i] = !std::filesystem::is_regular_file(PathOf(l.Games[i].Path), ec);
    LoadThumbnail(p, ThumbnailPath(p, l.Games[i].Sha256), v.Thumbnails[i]);
  }
}

// Delete (or the pad's west button) forgets the game under the cursor, only
// when its file is gone: the records of one that is there are not thrown
// away by a stray key.
void ForgetMissingGame(Program& p) {
  LibraryScreenState& v = p.LibraryView;
  if (!GameMissing(v, v.Screen.Row)) return;
  const auto at = static_cast<size_t>(v.Screen.Row);
  ForgetGame(p, at);
  v.Missing.erase(v.Missing.begin() + static_cast<std::ptrdiff_t>(at));
  v.Thumbnails.erase(v.Thumbnails.begin() + static_cast<std::ptrdiff_t>(at));
  int& row = v.Screen.Row;
  if (row >= static_cast<int>(p.Library.Games.size()) && row > 0) row--;
}

}  // namespace

std::string ExportedRunName(const std::string& title, int64_t passes) {
  std::string name;
  for (char c : title) {
    const auto u = static_cast<unsigned char>(c);
    name += u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos ? '_' : c;
  }
  // Windows drops a name's trailing dots and spaces.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) name = "run";
  return name + " " + PassesAsSeconds(passes) + "s.replay";
}

void OpenLibraryScreen(Program& p) {
  OpenOverlay(p, p.LibraryView.Screen);
  LookAtGames(p);
  Draw(p);
}

void CloseLibraryScreen(Program& p) {
  CloseOverlay(p, p.LibraryView.Screen);
  p.LibraryView.Thumbnails.clear();
}

std::string LibraryScreenStep(Program& p, int padButton) {
  LibraryScreenState& v = p.LibraryView;
  const OverlayKeys keys = ReadOverlayKeys(p, v.Screen);
  const Settings& k = p.Config;
  const int count = static_cast<int>(p.Library.Games.size());
  const int row = v.Screen.Row;
  auto pad = [&](PadButton b) { return padButton == static_cast<int>(b); };
  // The gamepad's east button backs out and its west button forgets, as
  // Escape and Delete; its stick and south button act as the bound keys.
  if (keys[vk::Escape] || pad(PadButton::East)) {
    CloseLibraryScreen(p);
    return {};
  }
  if (MoveOverlayCursor(v.Screen, keys, k, count)) {
    // Up or Down: nothing more this pass.
  } else if (row < count && (keys.Hit(vk::Enter, k.KeyJump) || keys[vk::Space])) {
    if (!GameMissing(v, row)) {
      std::string path = p.Library.Games[static_cast<size_t>(row)].Path;
      CloseLibraryScreen(p);
      return path;
    }
  } else if (p.Can.WatchRuns && (keys['W'] || pad(PadButton::North))) {
    // Played by the program after this pass; the screen stays open under it.
    v.WatchRequest = BestRunOf(p);
  } else if (p.Can.ExportRuns && keys['E']) {
    ExportBestRun(p);
  } else if (row < count && (keys[vk::Delete] || pad(PadButton::West))) {
    ForgetMissingGame(p);
  }
  Draw(p);
  return {};
}

}  // namespace hop
