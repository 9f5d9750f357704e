// Where a load failure points: the line, header item and field, map cell or
// file that its message names, read from the message's own parts, beside
// the text the message box shows (unchanged).
#include "game/load_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "game/loader.h"
#include "test_support.h"

namespace hop {
namespace {

namespace fs = std::filesystem;
using test::HeadlessFixture;
using test::SourcePath;
using test::TempDir;
using test::WriteFile;

std::string Fixture(const std::string& name) { return SourcePath("tests/fixtures/games/" + name); }

// A game of the given text in `dir`, with the fixtures' tile sheet in art/.
std::string Game(const TempDir& dir, const std::string& text) {
  fs::create_directories(dir.Path() / "art");
  fs::copy_file(Fixture("art/sheet.png"), dir.Path() / "art" / "sheet.png",
                fs::copy_options::overwrite_existing);
  const std::string path = dir.Str() + "/g.agm";
  WriteFile(path, text);
  return path;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const char* const Header =
    "\"T\",\"\",\"art\\sheet.png\"\r\n400,6,2,3\r\n\"\",\"\",\"\",\"\",\"\"\r\n";
const char* const Map = "000000\r\n000100\r\n";
const char* const Colours =
    "1,0\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n1,2,3\r\n";

TEST(LoadPlace, NamesTheLineItemFieldCellOrFile) {
  struct Case {
    const char* Name;
    std::function<std::string(const TempDir&)> GamePath;
    int Number, Line, Item;
    std::string Field;
    int Row, Col;
    std::string FileEnd;  // how the file named ends, or "" for none
  };
  auto fixture = [](const char* f) { return [f](const TempDir&) { return Fixture(f); }; };
  auto text = [](std::string t) { return [t](const TempDir& d) { return Game(d, t); }; };
  const std::string head = Header, map = Map, colours = Colours;
  const Case cases[] = {
      {"header ends", fixture("broken_header_ends.agm"), 62, 3, 8, "JumpSoundFile", -1, -1, ""},
      {"time limit", fixture("broken_time_overflow.agm"), 6, 2, 4, "TimeLimit", -1, -1, ""},
      {"not a number", fixture("broken_not_a_number.agm"), 13, 2, 5, "WalkAnimPeriod", -1, -1, ""},
      {"no rows", fixture("broken_rows_zero.agm"), 9, 2, 6, "row count", -1, -1, ""},
      {"no columns", fixture("broken_cols_zero.agm"), 9, 2, 7, "column count", -1, -1, ""},
      {"1024 columns", text("\"T\",\"\",\"art\\sheet.png\"\r\n400,6,1,1024\r\n,,,,\r\n00\r\n"), 6,
       2, 7, "column count", -1, -1, ""},
      {"too many cells", text("\"T\",\"\",\"art\\sheet.png\"\r\n400,6,5000,1023\r\n,,,,\r\n00\r\n"),
       7, 2, 6, "row count", -1, -1, ""},
      {"map ends", fixture("broken_map_ends.agm"), 62, 9, 0, "", 5, -1, ""},
      {"a player start below row 1023",
       text("\"T\",\"\",\"art\\sheet.png\"\r\n400,6,1025,1\r\n,,,,\r\n" + Repeat("00\r\n", 1024) +
            "01\r\n"),
       6, 1028, 0, "", 1024, 0, ""},
      {"a 51st bouncer",
       text("\"T\",\"\",\"art\\sheet.png\"\r\n400,6,1,60\r\n,,,,\r\n" + Repeat("04", 51) + "\r\n"),
       9, 4, 0, "", 0, 50, ""},
      {"extended section ends", fixture("broken_extended_ends.agm"), 62, 16, 0, "OutlineColour", -1,
       -1, ""},
      {"a colour part", fixture("broken_colour_range.agm"), 6, 14, 0, "PanelColour", -1, -1, ""},
      {"a speed", text(head + map + "16\r\n" + colours + "4,99999,15,10\r\n\"\",\"\"\r\n"), 6, 15,
       0, "MaxFallSpeed", -1, -1, ""},
      {"a skin piece", text(head + map + "16\r\n0,2\r\nSkin\r\n1,2,3,fast\r\n"), 13, 9, 0, "DstY",
       -1, -1, ""},
      {"the tile sheet missing", fixture("broken_sheet_missing.agm"), 53, 0, 3, "TileSheetFile", -1,
       -1, "art/nosuch.png"},
      {"the tile sheet not a picture", fixture("broken_sheet_not_picture.agm"), 481, 0, 3,
       "TileSheetFile", -1, -1, "art/notapicture.png"},
      {"no game file", [](const TempDir& d) { return d.Str() + "/nosuch.agm"; }, 53, 0, 0, "", -1,
       -1, "/nosuch.agm"},
      {"no folder", [](const TempDir& d) { return d.Str() + "/nodir/g.agm"; }, 76, 0, 0, "", -1, -1,
       "/nodir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string path = c.GamePath(dir);
    HeadlessFixture f;
    std::optional<LoadReport> failed = TryLoadGame(*f.P, path);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Number, c.Number) << failed->Text;
    const LoadPlace& at = failed->Place;
    EXPECT_EQ(at.Line, c.Line) << failed->Text;
    EXPECT_EQ(at.Item, c.Item) << failed->Text;
    EXPECT_EQ(at.Field, c.Field) << failed->Text;
    EXPECT_EQ(at.Row, c.Row) << failed->Text;
    EXPECT_EQ(at.Col, c.Col) << failed->Text;
    if (c.FileEnd.empty()) {
      EXPECT_EQ(at.File, "");
    } else {
      EXPECT_EQ(at.File.substr(at.File.size() - std::min(at.File.size(), c.FileEnd.size())),
                c.FileEnd);
    }
    // The message box says exactly what the report says.
    HeadlessFixture shown;
    LoadGame(*shown.P, path);
    ASSERT_EQ(shown.Sys.Messages.size(), 1u);
    EXPECT_EQ(shown.Sys.Messages[0].Text, failed->Text);
  }
  HeadlessFixture f;
  EXPECT_FALSE(TryLoadGame(*f.P, Fixture("palette.agm")));
  EXPECT_EQ(f.P->Shell.GameLoaded, 1);
}

}  // namespace
}  // namespace hop
