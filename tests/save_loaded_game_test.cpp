// The save file with games read by the loader, Shift-JIS titles among them.
#include <gtest/gtest.h>

#include "game/loader.h"
#include "play/save_file.h"
#include "test_support.h"

namespace hop::test {
namespace {

// Each case loads a fixture game from the test sources, saves at a fixed position and reads the
// file back; the save path must use the title exactly as the loader read it.
TEST(SaveLoadedGame, SavesAndChecksWithTheLoadersTitleAndMap) {
  struct Case {
    const char* file;
    const char* title;
  };
  const Case cases[] = {
      {"menu0.agm", "Fixture"},
      {"sjis_title.agm", "ソフト表示ゲーム"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HeadlessFixture f;
    Program& p = *f.P;
    LoadGame(p, SourcePath(std::string("tests/fixtures/games/") + c.file));
    // The streamed text is evaluated only when the check fails, so Messages[0] exists then.
    ASSERT_TRUE(f.Sys.Messages.empty()) << f.Sys.Messages[0].Text;
    ASSERT_EQ(p.Game.GameTitle, c.title);
    p.Hero.PlayerX = 96;
    p.Hero.PlayerY = 128;
    EXPECT_FALSE(SaveExists(p));
    for (int i = 0; i < 10; ++i) WriteSaveFile(p);
    EXPECT_EQ(SaveFilePath(p), f.Dir.Str() + "/system/" + c.title + ".sav");
    EXPECT_TRUE(SaveExists(p));
    EXPECT_TRUE(ReadAndCheckSaveFile(p));
    // Field 7 follows the title, position, time, airborne flag, facing and last column.
    EXPECT_EQ(p.Save.Fields[7].Number, p.Game.MapLastRow);
    EXPECT_TRUE(f.Sys.Messages.empty());
  }
}

}  // namespace
}  // namespace hop::test
