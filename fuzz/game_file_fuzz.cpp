// Game files are outside input: any bytes must either read into a game that
// keeps the reader's promises or fail with a load error, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "game/game_file.h"
#include "game/text_encoding.h"

namespace {

bool Same(const hop::GameFile& a, const hop::GameFile& b) {
  return a.GameTitle == b.GameTitle && a.Map == b.Map && a.RowCount == b.RowCount &&
         a.ColCount == b.ColCount && a.Palette == b.Palette && a.MenuStyle == b.MenuStyle &&
         a.BgmFile == b.BgmFile && a.ExtendedGame == b.ExtendedGame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text = hop::DecodeGameText(bytes);
  Check(hop::IsValidUtf8(text));
  hop::GameFile game;
  try {
    game = hop::ReadGameFile(text, "fuzz.agm");
  } catch (const hop::LoadError& e) {
    Check(!e.Message([](const std::string& s) { return s; }).empty());
    return 0;
  }
  Check(game.RowCount >= 1 && game.ColCount >= 1);  // the width limit is the loader's
  Check(game.Map.size() == static_cast<size_t>(game.RowCount) * static_cast<size_t>(game.ColCount));
  for (hop::Colour c : game.Palette) Check(c <= 0xFFFFFFu);
  if (!game.ExtendedGame) Check(game.MenuStyle == 0 && game.Palette == hop::DefaultPalette);
  // Reading is a pure function of the text.
  Check(Same(game, hop::ReadGameFile(text, "fuzz.agm")));
  return 0;
}
