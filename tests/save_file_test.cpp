// The save file: its bytes, its check, its place and its names.
#include "play/save_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "save_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

using SaveFileTest = SaveGameFixture;

TEST_F(SaveFileTest, WritesTheRecordByteForByte) {
  struct Case {
    const char* name;
    std::vector<int16_t> sampledRow;
    std::string check;
  };
  const Case cases[] = {
      // 37126480 before scrambling
      {"codes above 2 then the sum", {2, 0, 3, 7, 12, 2, 6, 0}, ",0*+/-1)"},
      // 480 before scrambling
      {"only the sum", {2, 0, 0, 2, 1, 0, 2, 2}, "-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Row 3 is the row the hand-made record names as sampled, as the tampering cases below edit it
    // at 3 * 8.
    SetRow(3, c.sampledRow);
    WriteSaveFile(p);
    HandMadeSave expected;
    expected.Check = c.check;
    std::string bytes = ReadFile(SavePath());
    EXPECT_EQ(bytes, expected.Bytes());
    // The check string is the only part that varies in length: 8 characters give 50 bytes, 3 give
    // 45.
    EXPECT_EQ(bytes.size(), 39u + 3u + c.check.size());
  }
}

// Each value differs from the hand-made default, so the expected record must set every one of
// them.
TEST_F(SaveFileTest, WritesFalseLeftFacingAndNegativeValues) {
  p.Hero.Airborne = false;
  p.Hero.Facing = 0;
  p.Hero.TimeLeft = -2;
  WriteSaveFile(p);
  HandMadeSave expected;
  expected.Airborne = Bool(false);
  expected.Facing = Byte(0);
  expected.TimeLeft = I16(-2);
  EXPECT_EQ(ReadFile(SavePath()), expected.Bytes());
}

TEST_F(SaveFileTest, ReadGivesTheSavedPosition) {
  WriteFile(SavePath(), HandMadeSave{}.Bytes());
  ASSERT_TRUE(ReadAndCheckSaveFile(p));
  const auto& f = p.Save.Fields;
  // Fields 1 and 2 are the hand-made X and Y, 200 and 280, which the swap cases below exchange.
  EXPECT_EQ(f[1].Number, 200);
  EXPECT_EQ(f[2].Number, 280);
  EXPECT_EQ(f[3].Number, 1234);
  EXPECT_EQ(f[4].Number, -1);
  EXPECT_EQ(f[5].Number, 3);
  EXPECT_TRUE(F.Sys.Messages.empty());
}

// Each case changes the file or the loaded game after a good save.
TEST_F(SaveFileTest, CheckRefusesTamperingAndAcceptsWhatItDoesNotCover) {
  struct Case {
    const char* name;
    std::function<void(HandMadeSave&, GameDef&)> change;
    bool accepted;
  };
  // The copy reads MapAt with the old width before MapLastCol is lowered; lowering it first would
  // read the rows at the wrong stride.
  auto dropLastColumn = [](GameDef& g) {
    std::vector<int16_t> map;
    for (int r = 0; r <= g.MapLastRow; ++r) {
      for (int c = 0; c < g.MapLastCol; ++c) map.push_back(g.MapAt(r, c));
    }
    g.Map = map;
    g.MapLastCol--;
  };
  // One row of Cols() zeros is appended at the current width before MapLastRow grows to include
  // it.
  auto addRow = [](GameDef& g) {
    std::vector<int16_t>& map = g.Map.Edit();
    map.insert(map.end(), static_cast<size_t>(g.Cols()), 0);
    g.MapLastRow++;
  };
  // The accepted cases show what the check leaves out: other rows, TimeLeft, Airborne, Facing, the
  // order of X and Y, any position with the same sum (200 + 280 and 100 + 380 both give 480, while
  // 232 + 280 gives 512), and the numeric type of the row count while it stays a whole 16-bit
  // value.
  const Case cases[] = {
      {"untouched", [](HandMadeSave&, GameDef&) {}, true},
      {"title in the file changed", [](HandMadeSave& s, GameDef&) { s.Title = "Ahj"; }, false},
      {"title stored unscrambled", [](HandMadeSave& s, GameDef&) { s.Title = "Hop"; }, false},
      {"game has one column less", [&](HandMadeSave&, GameDef& g) { dropLastColumn(g); }, false},
      {"column count in the file", [](HandMadeSave& s, GameDef&) { s.LastCol = I16(8); }, false},
      {"game has one row more", [&](HandMadeSave&, GameDef& g) { addRow(g); }, false},
      {"row count in the file", [](HandMadeSave& s, GameDef&) { s.LastRow = I16(3); }, false},
      {"cell 0 in the sampled row became 9",
       [](HandMadeSave&, GameDef& g) { g.Map.Edit()[3 * 8 + 1] = 9; }, false},
      {"cell 7 in the sampled row became 8",
       [](HandMadeSave&, GameDef& g) { g.Map.Edit()[3 * 8 + 3] = 8; }, false},
      {"cell 0 in the sampled row became 2",
       [](HandMadeSave&, GameDef& g) { g.Map.Edit()[3 * 8 + 1] = 2; }, true},
      {"a cell of another row changed",
       [](HandMadeSave&, GameDef& g) { g.Map.Edit()[2 * 8 + 1] = 9; }, true},
      {"position with another sum", [](HandMadeSave& s, GameDef&) { s.X = I16(232); }, false},
      {"sampled row points at another row", [](HandMadeSave& s, GameDef&) { s.Row = I16(2); },
       false},
      {"sampled row below the map", [](HandMadeSave& s, GameDef&) { s.Row = I16(5); }, false},
      {"sampled row above the map", [](HandMadeSave& s, GameDef&) { s.Row = I16(-1); }, false},
      {"sampled row far outside", [](HandMadeSave& s, GameDef&) { s.Row = I16(32767); }, false},
      {"check string changed", [](HandMadeSave& s, GameDef&) { s.Check = ",0*+/-1*"; }, false},
      {"TimeLeft changed", [](HandMadeSave& s, GameDef&) { s.TimeLeft = I16(9999); }, true},
      {"Airborne changed", [](HandMadeSave& s, GameDef&) { s.Airborne = Bool(false); }, true},
      {"Facing changed", [](HandMadeSave& s, GameDef&) { s.Facing = Byte(0); }, true},
      {"X and Y swapped",
       [](HandMadeSave& s, GameDef&) {
         s.X = I16(280);
         s.Y = I16(200);
       },
       true},
      {"another position with the same sum",
       [](HandMadeSave& s, GameDef&) {
         s.X = I16(100);
         s.Y = I16(380);
       },
       true},
      {"row count as 32-bit", [](HandMadeSave& s, GameDef&) { s.LastRow = I32(4); }, true},
      {"row count as single", [](HandMadeSave& s, GameDef&) { s.LastRow = F32(4.0f); }, true},
      {"row count as double", [](HandMadeSave& s, GameDef&) { s.LastRow = F64(4.0); }, true},
      {"row count as a fractional double", [](HandMadeSave& s, GameDef&) { s.LastRow = F64(4.5); },
       false},
      {"row count as 32-bit beyond 16 bits",
       [](HandMadeSave& s, GameDef&) { s.LastRow = I32(4 + 65536); }, false},
      {"position given as a double", [](HandMadeSave& s, GameDef&) { s.X = F64(200); }, false},
      {"unknown tag", [](HandMadeSave& s, GameDef&) { s.Facing = Tag(9) + "\x03"; }, false},
  };
  // Each case edits p.Game, so the loaded game is reset before every case.
  const GameDef original = p.Game;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.Game = original;
    HandMadeSave save;
    c.change(save, p.Game);
    WriteFile(SavePath(), save.Bytes());
    EXPECT_EQ(ReadAndCheckSaveFile(p), c.accepted);
    // Reading and checking never rewrites the file, whether the check accepts it or refuses it.
    EXPECT_EQ(ReadFile(SavePath()), save.Bytes()) << "the file must stay as it was";
  }
  EXPECT_TRUE(F.Sys.Messages.empty());
}

TEST_F(SaveFileTest, ShortOrEmptyFilesAreRefused) {
  const std::string good = HandMadeSave{}.Bytes();
  // Lengths 0, 1 and 7, half of the file and all but its last byte each cut the record inside some
  // value.
  for (size_t keep : {size_t{0}, size_t{1}, size_t{7}, good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(keep);
    WriteFile(SavePath(), good.substr(0, keep));
    EXPECT_FALSE(ReadAndCheckSaveFile(p));
  }
  fs::remove(SavePath());
  EXPECT_FALSE(ReadAndCheckSaveFile(p)) << "no file at all";
}

TEST_F(SaveFileTest, BytesAfterTheTenthValueAreIgnored) {
  // An older, longer record written in place by another program leaves its tail.
  WriteFile(SavePath(), HandMadeSave{}.Bytes() + "ng old check string" + I16(5) + Byte(1));
  // The reader stops after the tenth value, so a trailing old check and extra values do not count
  // against the check.
  EXPECT_TRUE(ReadAndCheckSaveFile(p));

  // Our own writer replaces the whole file: no tail is left behind.
  WriteSaveFile(p);
  EXPECT_EQ(ReadFile(SavePath()), HandMadeSave{}.Bytes());
}

// With MapLastRow 8, draws fall in rows 3 to 7; at half weight the ends get about 500 of the 4000
// draws and each middle row about 1000, well inside 0.4 to 0.6 of the middle mean.
TEST_F(SaveFileTest, SampledRowStaysInsideTheMapWithHalfWeightEnds) {
  p.Game.MapLastRow = 8;
  std::map<int, int> seen;
  for (int i = 0; i < 4000; ++i) seen[SampleRow(p)]++;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.begin()->first, 3);
  EXPECT_EQ(seen.rbegin()->first, 7);
  // The two end rows come up about half as often as the middle ones.
  double middle = (seen[4] + seen[5] + seen[6]) / 3.0;
  for (int end : {3, 7}) {
    EXPECT_GT(seen[end], middle * 0.4) << end;
    EXPECT_LT(seen[end], middle * 0.6) << end;
  }
}

TEST_F(SaveFileTest, TheCheckCoversTheRowTheWriterSampled) {
  // Nine rows, each with its own code, so a check over the wrong row fails.
  p.Game.MapLastRow = 8;
  p.Game.Map.Edit().assign(9 * 8, 0);
  for (int r = 0; r <= 8; ++r)
    p.Game.Map.Edit()[static_cast<size_t>(r) * 8] = static_cast<int16_t>(10 + r);
  std::set<int> rows;
  for (int i = 0; i < 30; ++i) {
    WriteSaveFile(p);
    // Field 8 holds the row number the writer sampled.
    rows.insert(static_cast<int>(DecodeSaveRecord(ReadFile(SavePath())).Fields[8].Number));
    ASSERT_TRUE(ReadAndCheckSaveFile(p));
  }
  EXPECT_GT(rows.size(), 2u) << "the row is drawn afresh at each save";
}

// With at most four rows, a sampled row can fall outside the map; the file is removed first, so no
// earlier file is left to be checked.
TEST_F(SaveFileTest, TinyMapsNeverCrashAndNeverWriteAFileThatFails) {
  for (int lastRow = 0; lastRow <= 3; ++lastRow) {
    SCOPED_TRACE(lastRow);
    p.Game.MapLastRow = lastRow;
    p.Game.Map.Edit().assign(static_cast<size_t>(lastRow + 1) * 8, 3);
    fs::remove(SavePath());
    for (int i = 0; i < 12; ++i) {
      try {
        WriteSaveFile(p);
      } catch (const std::exception&) {
        continue;  // the sampled row fell outside: the save fails, nothing is written
      }
      EXPECT_TRUE(ReadAndCheckSaveFile(p));
    }
    // A hand-made record naming the row just past the last is always refused.
    HandMadeSave outside;
    outside.LastRow = I16(static_cast<int16_t>(lastRow));
    outside.Row = I16(static_cast<int16_t>(lastRow + 1));
    WriteFile(SavePath(), outside.Bytes());
    EXPECT_FALSE(ReadAndCheckSaveFile(p));
  }
}

// Codes act as signed 16-bit values lowered by 7: U+8007 (-32761) becomes -32768, U+8006 would
// reach -32769 and overflow, and U+0001 becomes -6, read back as U+FFFA; U+E000 lowered by 7 lands
// at U+DFF9, inside the surrogate range.
TEST_F(SaveFileTest, ScrambleLowersEachCharacterOrFailsWithAMessage) {
  struct Case {
    const char* name;
    std::string text;
    std::string scrambled;  // empty with a message when it fails
    std::string error;
  };
  const std::string overflow = "オーバーフローしました。";
  const std::string bad = "プロシージャの呼び出し、または引数が不正です。";
  const Case cases[] = {
      {"latin", "Hop", "Ahi", ""},
      {"digits", "37126480", ",0*+/-1)", ""},
      {"kana", "ほっぷ", "ぴぜば", ""},
      {"first code that does not overflow", "\u8007", "\u8000", ""},
      {"codes below the offset wrap round", std::string("\x01", 1), "\uFFFA", ""},
      {"top of the 16-bit range", "\uFFFF", "\uFFF8", ""},
      {"empty", "", "", ""},
      {"lowering leaves the 16-bit range", "耀", "", overflow},
      {"lowering from U+8006", "a\u8006", "", overflow},
      {"no 16-bit code", "go😀", "", bad},
      {"lowered into a surrogate", "\uE000", "", bad},
      {"not UTF-8", "\xff", "", bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    F.Sys.Messages.clear();
    // A failed scramble returns an empty string and raises exactly one warning box.
    EXPECT_EQ(ScrambleText(p, c.text), c.scrambled);
    if (c.error.empty()) {
      EXPECT_TRUE(F.Sys.Messages.empty());
    } else {
      ASSERT_EQ(F.Sys.Messages.size(), 1u);
      EXPECT_EQ(F.Sys.Messages[0].Icon, MessageIcon::Warning);
      EXPECT_EQ(F.Sys.Messages[0].Title, "エラー");
      EXPECT_EQ(F.Sys.Messages[0].Text, c.error);
    }
  }
}

// UTF-8 lengths: "Café au lait" has 12 characters with a two-byte é, so 13 bytes; each kana or
// kanji takes 3 bytes, so the 3-character title takes 9 and the 6-character one 18.
TEST_F(SaveFileTest, TitlesRoundTripThroughTheFile) {
  struct Case {
    std::string title;
    size_t titleBytes;  // the stored length counts bytes
    size_t messagesPerCall;
  };
  const Case cases[] = {
      {"Hop", 3, 0},
      {"Café au lait", 13, 0},
      {"ほっぷ", 9, 0},
      {"飛べ！ホップ", 18, 0},
      {"", 0, 0},
      // Both the writer and the check fail the same way, so the check still holds.
      {"耀の森", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    p.Game.GameTitle = c.title;
    F.Sys.Messages.clear();
    WriteSaveFile(p);
    // For 耀の森 the scramble fails, so one warning comes from the write and one more from the check,
    // and the stored title is empty.
    EXPECT_EQ(F.Sys.Messages.size(), c.messagesPerCall);
    // The file name uses the plain title, not the scrambled one.
    ASSERT_TRUE(fs::exists(SystemDir() + "/" + c.title + ".sav"));
    EXPECT_TRUE(SaveExists(p));
    SaveRecord r = DecodeSaveRecord(ReadFile(SaveFilePath(p)));
    EXPECT_EQ(r.Fields[0].Text.size(), c.titleBytes);
    EXPECT_TRUE(ReadAndCheckSaveFile(p));
    EXPECT_EQ(F.Sys.Messages.size(), 2 * c.messagesPerCall);
  }
}

TEST_F(SaveFileTest, PlaceAndNameOfTheFile) {
  EXPECT_EQ(SaveFilePath(p), SystemDir() + "/Hop.sav");
  p.Game.GameTitle = "";
  // An empty title still gives a path, named only by the extension.
  EXPECT_EQ(SaveFilePath(p), SystemDir() + "/.sav");
  p.Game.GameTitle = "Hop";

  EXPECT_FALSE(SaveExists(p));
  fs::remove_all(SystemDir());
  // The write has to create the system folder itself, because remove_all deleted it just before.
  WriteSaveFile(p);  // creates the missing folder
  EXPECT_TRUE(SaveExists(p));

  // The name must match exactly, letter case included, and name a file.
  for (const char* other : {"hop", "HOP", "Hop ", "Ho"}) {
    p.Game.GameTitle = other;
    EXPECT_FALSE(SaveExists(p)) << other;
  }
  p.Game.GameTitle = "Folder";
  fs::create_directory(SystemDir() + "/Folder.sav");
  // A folder carrying the save's name does not count as a save.
  EXPECT_FALSE(SaveExists(p));
}

TEST_F(SaveFileTest, TitlesThatAreNoPlainFileNameStayInsideTheSystemFolder) {
  // Files such titles would reach, planted to show they are never touched.
  WriteFile(F.Dir.Str() + "/x.sav", "keep");
  WriteFile(SystemDir() + "/a/b.sav", HandMadeSave{}.Bytes());
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(F.Dir.Path())) {
      files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path().string()) : "<dir>";
    }
    return files;
  };
  const auto before = snapshot();
  for (const char* title : {"../x", "a/b", "..", ".", "a\\b", "/x", "tab\there", "line\nend"}) {
    SCOPED_TRACE(title);
    p.Game.GameTitle = title;
    // Titles with separators, dot names, or tab and line-break characters give an empty path;
    // writing then returns false without throwing, while deleting throws.
    EXPECT_EQ(SaveFilePath(p), "");
    EXPECT_FALSE(SaveExists(p));
    bool saved = true;
    EXPECT_NO_THROW(saved = WriteSaveFile(p));
    EXPECT_FALSE(saved);
    EXPECT_FALSE(ReadAndCheckSaveFile(p));
    EXPECT_ANY_THROW(DeleteSaveFile(p));
  }
  // Comparing whole-tree snapshots shows that neither x.sav beside the folder nor a/b.sav inside
  // it was written or removed.
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(F.Sys.Messages.empty());
}

TEST_F(SaveFileTest, FailuresToWriteOrDeleteThrow) {
  fs::remove_all(SystemDir());
  // A plain file where the folder should be makes the write throw and leaves no save to find.
  WriteFile(SystemDir(), "a file where the folder should be");
  EXPECT_ANY_THROW(WriteSaveFile(p));
  EXPECT_FALSE(SaveExists(p));
  EXPECT_FALSE(ReadAndCheckSaveFile(p));
  fs::remove(SystemDir());

  WriteSaveFile(p);
  ASSERT_TRUE(SaveExists(p));
  DeleteSaveFile(p);
  EXPECT_FALSE(SaveExists(p));
  EXPECT_FALSE(fs::exists(SavePath()));
  // Deleting a save that does not exist throws rather than passing silently.
  EXPECT_ANY_THROW(DeleteSaveFile(p)) << "nothing left to delete";
}

}  // namespace
}  // namespace hop::test
