#include "shell/library.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>

#include "core/clip_text.h"
#include "core/limits.h"
#include "core/paths.h"
#include "core/sha256.h"
#include "platform/files.h"
#include "platform/picture_header.h"
#include "services/layout.h"
#include "services/library_file.h"

namespace hop {

namespace {

namespace fs = std::filesystem;

int64_t Now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(PathOf(path), ec);
  return ec ? path : TextOf(abs.lexically_normal());
}

void ReadLibrary(Program& p) {
  LibraryState& l = p.Library;
  l.Read = true;
  const std::string path = LibraryPath(p);
  std::error_code ec;
  if (!fs::exists(PathOf(path), ec) && !ec) return;  // none yet: an empty library
  std::string text, why;
  if (!ReadFileUpTo(path, MaxLibraryFileBytes, text) ||
      ReadLibraryText(text, l.Games, why) != LibraryRead::Read) {
    // Kept as it is for a newer program or for repair; this run writes nothing.
    l.Refused = true;
    l.Games.clear();
  }
  if (l.Games.size() > MaxLibraryGames) l.Games.resize(MaxLibraryGames);
}

void WriteLibrary(Program& p) {
  if (p.Library.Refused) return;
  try {
    PrepareFolder(p, LibraryFolder(p));
    ReplaceFileAtomically(LibraryPath(p), LibraryText(p.Library.Games));
  } catch (const std::exception&) {
    // Not remembered this time; the next change tries again.
  }
}

// The game's entry, brought to the front as the most recently played.
LibraryEntry& Touch(LibraryState& l, const std::string& path) {
  for (size_t i = 0; i < l.Games.size(); ++i) {
    if (l.Games[i].Path != path) continue;
    LibraryEntry e = std::move(l.Games[i]);
    l.Games.erase(l.Games.begin() + static_cast<std::ptrdiff_t>(i));
    l.Games.insert(l.Games.begin(), std::move(e));
    return l.Games.front();
  }
  l.Games.insert(l.Games.begin(), LibraryEntry{});
  l.Games.front().Path = path;
  return l.Games.front();
}

LibraryEntry* CurrentEntry(LibraryState& l) {
  if (l.Current.empty()) return nullptr;
  for (LibraryEntry& e : l.Games) {
    if (e.Path == l.Current) return &e;
  }
  return nullptr;
}

// A game loaded by any route (command line, "Open", a drop, a hand-over, the
// default game) shows as a new loaded path.
bool RememberLoadedGame(Program& p) {
  LibraryState& l = p.Library;
  if (p.Shell.GameLoaded != 1 || p.Game.GamePath.empty()) return false;
  const std::string path = AbsolutePath(p.Game.GamePath);
  if (path == l.Current) return false;
  l.Current = path;
  // A path no file can have is not remembered.
  if (path.size() > MaxLibraryPathBytes) return false;
  std::string bytes;
  if (!ReadFileUpTo(path, MaxGameFileBytes, bytes)) return false;
  LibraryEntry& e = Touch(l, path);
  e.Title = ClipBytes(p.Game.GameTitle, MaxLibraryTitleBytes);
  e.Sha256 = Sha256Hex(bytes);
  e.LastPlayed = Now();
  // The least recently played beyond the bound are forgotten.
  if (l.Games.size() > MaxLibraryGames) l.Games.resize(MaxLibraryGames);
  // A thumbnail that cannot be shown (a crash or a full disk cut it short)
  // is drawn again.
  Surface shown;
  l.ThumbnailDue = !LoadThumbnail(p, ThumbnailPath(p, e.Sha256), shown);
  return true;
}

void KeepThumbnail(Program& p) {
  LibraryState& l = p.Library;
  l.ThumbnailDue = false;
  const LibraryEntry* e = CurrentEntry(l);
  if (!e || l.Refused) return;
  try {
    PrepareFolder(p, LibraryFolder(p));
    p.Sys.SavePicture(ThumbnailPath(p, e->Sha256), ThumbnailOf(p.Gfx.ScreenBuffer));
  } catch (const std::exception&) {
    // Drawn again the next time the game is loaded.
  }
}

// Rounds begun, and the round's end as the mode shows it.
bool CountRounds(Program& p) {
  LibraryState& l = p.Library;
  const GameMode mode = p.Shell.Mode;
  const GameMode last = l.LastMode;
  l.LastMode = mode;
  l.BestRunDue = false;
  bool changed = false;
  LibraryEntry* e = CurrentEntry(l);
  if (p.Shell.RoundsBegun != l.RoundsSeen) {
    l.RoundsSeen = p.Shell.RoundsBegun;
    if (e) {
      (p.Shell.RoundResumed ? e->Records.Resumed : e->Records.Started)++;
      e->LastPlayed = Now();
      changed = true;
    }
  }
  if (!e || mode == last) return changed;
  GameRecords& r = e->Records;
  switch (mode) {
    case GameMode::ClearTriggered: {
      r.Clears++;
      const bool assisted = RoundAssisted(p);
      const int32_t left = p.Hero.TimeLeft;
      // A clear at full speed always beats an assisted one; an assisted one
      // never beats one at full speed.
      const bool beaten = r.BestTimeLeft < 0 || (r.BestAssisted && !assisted) ||
                          (r.BestAssisted == assisted && left > r.BestTimeLeft);
      if (beaten) {
        l.BestRunDue = true;
        l.DueTimeLeft = left;
        l.DueAssisted = assisted;
      }
      return true;
    }
    case GameMode::MissTriggered:
      r.Misses++;
      return true;
    case GameMode::TimeUpTriggered:
      r.TimeOvers++;
      return true;
    default:
      return changed;
  }
}

}  // namespace

std::string LibraryPath(const Program& p) { return LibraryFolder(p) + "/" + LibraryFileName; }

std::string ThumbnailPath(const Program& p, const std::string& sha256) {
  return LibraryFolder(p) + "/" + sha256 + ".png";
}

bool LoadThumbnail(Program& p, const std::string& path, Surface& out) {
  // The header is checked before anything is decoded: a file of a few
  // kilobytes may say it is a picture of a gigabyte.
  std::string bytes;
  if (!ReadFileUpTo(path, MaxThumbnailFileBytes, bytes)) return false;
  std::istringstream head(bytes);
  const std::optional<PictureHeader> h = ReadPictureHeader(head);
  if (!h || h->Format != PictureFormat::Png || h->W < 1 || h->H < 1 || h->W > MaxThumbnailSide ||
      h->H > MaxThumbnailSide) {
    return false;
  }
  std::string error;
  Surface t;
  if (p.Sys.LoadPicture(path, t, error) != PictureLoad::Loaded || t.W != h->W || t.H != h->H) {
    return false;
  }
  out = std::move(t);
  return true;
}

Surface ThumbnailOf(const Surface& screen) {
  Surface t;
  const int w = screen.W / ThumbnailScale, h = screen.H / ThumbnailScale;
  t.Resize(w, h);
  constexpr int N = ThumbnailScale * ThumbnailScale;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      for (int dy = 0; dy < ThumbnailScale; ++dy) {
        for (int dx = 0; dx < ThumbnailScale; ++dx) {
          Colour c = screen.At(x * ThumbnailScale + dx, y * ThumbnailScale + dy);
          r += RedOf(c);
          g += GreenOf(c);
          b += BlueOf(c);
        }
      }
      t.At(x, y) = Rgb(r / N, g / N, b / N);
    }
  }
  return t;
}

bool RoundAssisted(const Program& p) { return p.Comfort.Choices.SpeedPercent < 100; }

void LibraryPass(Program& p, bool stepRan) {
  LibraryState& l = p.Library;
  if (!l.Kept) return;
  if (!l.Read) ReadLibrary(p);
  bool changed = RememberLoadedGame(p);
  // The first title picture the step drew with the game loaded: a game
  // opened from the title menu is loaded before the menu is drawn.
  if (l.ThumbnailDue && stepRan && p.Shell.Mode == GameMode::Title) KeepThumbnail(p);
  changed = CountRounds(p) || changed;
  if (changed) WriteLibrary(p);
}

void KeepBestRecord(Program& p) {
  LibraryState& l = p.Library;
  LibraryEntry* e = CurrentEntry(l);
  if (!l.BestRunDue || !e) return;
  l.BestRunDue = false;
  e->Records.BestTimeLeft = l.DueTimeLeft;
  e->Records.BestAssisted = l.DueAssisted;
  WriteLibrary(p);
}

void ForgetGame(Program& p, size_t index) {
  LibraryState& l = p.Library;
  if (index >= l.Games.size()) return;
  if (l.Games[index].Path == l.Current) l.Current.clear();
  l.Games.erase(l.Games.begin() + static_cast<std::ptrdiff_t>(index));
  WriteLibrary(p);
}

}  // namespace hop
