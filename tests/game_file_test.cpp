// The game file reader and the text decoding in front of it.
#include "game/game_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "game/text_encoding.h"
#include "test_support.h"

namespace hop {
namespace {

// Holds all twelve header items over three lines: title, note and sheet; then time limit 100, walk
// period 6, 2 rows and 3 columns; then the five sound and music names. With 2 rows of 3, every map
// that follows must give two lines of three two-character pairs.
const char* const kHeader =
    "\"T\",\"\",\"s.png\"\r\n"
    "100,6,2,3\r\n"
    "\"j\",\"e\",\"c\",\"o\",\"m\"\r\n";

// Lets each case write only what comes after the header, so the header's line count (3) stays
// fixed when the cases count lines in messages.
std::string WithHeader(const std::string& rest) { return kHeader + rest; }

// Each row is read two characters at a time: "020000" gives 2,0,0 and "000102" gives 0,1,2, the
// Map the first case expects.
const std::string kMap = "020000\r\n000102\r\n";
// Seven colours, one per line, as the extended section reads them when CustomLook is 1; the cases
// check colour 0 as (1,2,3) and colour 6 as (19,20,21).
const std::string kPalette =
    "1,2,3\r\n4,5,6\r\n7,8,9\r\n10,11,12\r\n13,14,15\r\n16,17,18\r\n19,20,21\r\n";

// Writes the quoted keyword, then 17 skin pieces of six numbers each. Piece n begins with n, so
// piece 16 has SrcX 16, and its sixth number, Height, is 5.
std::string SkinLines(const std::string& keyword) {
  std::string s = "\"" + keyword + "\"\r\n";
  for (int n = 0; n < 17; ++n) s += std::to_string(n) + ",1,2,3,4,5\r\n";
  return s;
}

// Each case reads its own text and hands the result to its own check, so one table covers layout,
// number parsing and the extended section.
TEST(GameFileReader, ReadsFieldsAndEdgeCases) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const GameFile&)> check;
  };
  const std::vector<Case> cases = {
      {"header items and map", WithHeader(kMap),
       [](const GameFile& g) {
         EXPECT_EQ(g.GameTitle, "T");
         EXPECT_EQ(g.TileSheetFile, "s.png");
         EXPECT_EQ(g.TimeLimit, 100);
         EXPECT_EQ(g.WalkAnimPeriod, 6);
         EXPECT_EQ(g.RowCount, 2);
         EXPECT_EQ(g.ColCount, 3);
         EXPECT_EQ(g.BgmFile, "m");
         // Map is stored row after row, at row * ColCount + column, so Map[5] is row 1, column 2.
         EXPECT_EQ(g.Map, (std::vector<int16_t>{2, 0, 0, 0, 1, 2}));
         EXPECT_FALSE(g.ExtendedGame);
         EXPECT_EQ(g.MenuStyle, 0);
         // Without the extended section, the palette, speeds and menu sounds keep their defaults.
         EXPECT_EQ(g.Palette, DefaultPalette);
         EXPECT_EQ(g.MaxRunSpeed, 4);
         EXPECT_EQ(g.MaxFallSpeed, 10);
         EXPECT_EQ(g.JumpSpeed, 15);
         EXPECT_EQ(g.BounceSpeed, 10);
         EXPECT_EQ(g.SelectSoundFile, "");
       }},
      {"ends after the last row without a line break", WithHeader("020000\r\n000102"),
       [](const GameFile& g) {
         EXPECT_FALSE(g.ExtendedGame);
         EXPECT_EQ(g.Map[5], 2);
       }},
      {"header one item per line, text unquoted",
       "Cave  \r\nnote\r\ntiles.bmp\r\n4000\r\n6\r\n1\r\n2\r\njump.wav\r\nstomp.wav\r\n"
       "clear.wav\r\nover.wav\r\nbgm.mid\r\n0102\r\n",
       [](const GameFile& g) {
         EXPECT_EQ(g.GameTitle, "Cave");  // trailing blanks of an unquoted item dropped
         EXPECT_EQ(g.TimeLimit, 4000);
         EXPECT_EQ(g.BgmFile, "bgm.mid");
         EXPECT_EQ(g.Map, (std::vector<int16_t>{1, 2}));
       }},
      {"quoted text keeps commas and leading blanks",
       "\" a, b\",\"n\",\"s.png\",1,1,1,1,\"j\",\"e\",\"c\",\"o\",\"\"\r\n05\r\n",
       [](const GameFile& g) {
         EXPECT_EQ(g.GameTitle, " a, b");
         EXPECT_EQ(g.BgmFile, "");
         EXPECT_EQ(g.Map[0], 5);
       }},
      {"short row gives Empty, long row ignores the excess", WithHeader("02\r\n0102030405\r\n"),
       [](const GameFile& g) {
         // "02" gives one pair for a row of three, and the two missing pairs read as 0.
         // "0102030405" gives five pairs, of which only 1, 2 and 3 are kept.
         EXPECT_EQ(g.Map, (std::vector<int16_t>{2, 0, 0, 1, 2, 3}));
       }},
      {"07, ' 7' and '7 ' all give 7", WithHeader("07 77 \r\nab-3.5\r\n"),
       [](const GameFile& g) {
         // The pairs are "07", " 7" and "7 ", then "ab", "-3" and ".5", parsed as in
         // TileCodeOfPair below: 7,7,7 and 0,-3,0.
         EXPECT_EQ(g.Map, (std::vector<int16_t>{7, 7, 7, 0, -3, 0}));
       }},
      {"marker with a trailing blank opens nothing", WithHeader(kMap + "16 \r\n1,1\r\n"),
       [](const GameFile& g) { EXPECT_FALSE(g.ExtendedGame); }},
      {"empty line then marker opens nothing", WithHeader(kMap + "\r\n16\r\n1,1\r\n"),
       [](const GameFile& g) { EXPECT_FALSE(g.ExtendedGame); }},
      {"other text after the map is ignored", WithHeader(kMap + "garbage,\"\r\n"),
       [](const GameFile& g) { EXPECT_FALSE(g.ExtendedGame); }},
      {"CustomLook 1 reads palette, speeds, menu sounds",
       WithHeader(kMap + "16\r\n1,1\r\n" + kPalette + "5,11,16,9\r\n\"sel.wav\",\"acc.wav\"\r\n"),
       [](const GameFile& g) {
         // After the 16 marker, the first two numbers are CustomLook and MenuStyle, here 1 and 1.
         // CustomLook 1 reads the seven colours, then MaxRun, MaxFall, Jump and Bounce speeds in
         // that order, then the select and accept sounds.
         EXPECT_TRUE(g.ExtendedGame);
         EXPECT_EQ(g.MenuStyle, 1);
         EXPECT_EQ(g.Palette[0], Rgb(1, 2, 3));
         EXPECT_EQ(g.Palette[6], Rgb(19, 20, 21));
         EXPECT_EQ(g.MaxRunSpeed, 5);
         EXPECT_EQ(g.MaxFallSpeed, 11);
         EXPECT_EQ(g.JumpSpeed, 16);
         EXPECT_EQ(g.BounceSpeed, 9);
         EXPECT_EQ(g.SelectSoundFile, "sel.wav");
         EXPECT_EQ(g.AcceptSoundFile, "acc.wav");
       }},
      {"all extended items on one line",
       WithHeader(kMap + "16\r\n1,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,5,11,16,"
                         "9,sel.wav,acc.wav"),
       [](const GameFile& g) {
         // Items are taken one after another by commas, whatever the line breaks, so a single line
         // reads the same as the multi-line case above.
         EXPECT_EQ(g.Palette[6], Rgb(19, 20, 21));
         EXPECT_EQ(g.AcceptSoundFile, "acc.wav");
       }},
      {"MenuStyle 1 reads nothing more", WithHeader(kMap + "16\r\n0,1"),
       [](const GameFile& g) {
         // "0,1" means CustomLook 0, so no palette, speeds or sounds are read, and MenuStyle 1
         // asks for no skin; every default stays.
         EXPECT_TRUE(g.ExtendedGame);
         EXPECT_EQ(g.MenuStyle, 1);
         EXPECT_EQ(g.Palette, DefaultPalette);
         EXPECT_EQ(g.MaxRunSpeed, 4);
       }},
      {"MenuStyle 2 without CustomLook reads the keyword next",
       WithHeader(kMap + "16\r\n0,2\r\n" + SkinLines("Skin")),
       [](const GameFile& g) {
         // MenuStyle 2 reads the quoted keyword next and then the 17 pieces that SkinLines writes.
         EXPECT_EQ(g.MenuStyle, 2);
         ASSERT_TRUE(g.SkinRead);
         EXPECT_EQ(g.SkinPieces[16].SrcX, 16);
         EXPECT_EQ(g.SkinPieces[16].Height, 5);
       }},
      {"lower-case skin keyword turns MenuStyle to 0 and reads no pieces",
       WithHeader(kMap + "16\r\n0,2\r\n\"skin\"\r\nnot,numbers\r\n"),
       [](const GameFile& g) {
         // The keyword must match exactly. "skin" does not, so MenuStyle drops to 0, and the
         // "not,numbers" line after it is never read as pieces, which is why the case does not
         // fail.
         EXPECT_EQ(g.MenuStyle, 0);
         EXPECT_FALSE(g.SkinRead);
       }},
      {"LF line ends",
       "\"T\",\"\",\"s.png\"\n100,6,2,3\n\"j\",\"e\",\"c\",\"o\",\"m\"\n020000\n000102\n16\n0,1\n",
       [](const GameFile& g) {
         // A file with bare LF line ends reads the same fields as one with CRLF.
         EXPECT_EQ(g.Map, (std::vector<int16_t>{2, 0, 0, 0, 1, 2}));
         EXPECT_TRUE(g.ExtendedGame);
         EXPECT_EQ(g.MenuStyle, 1);
       }},
      {"WalkAnimPeriod below 1 is kept",
       "\"T\",\"\",\"s\",100,0,1,1,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n",
       [](const GameFile& g) { EXPECT_EQ(g.WalkAnimPeriod, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFile g;
    // ASSERT_NO_THROW turns an unexpected throw into a failure under this case's name; "t.agm" is
    // the name that error messages carry.
    ASSERT_NO_THROW(g = ReadGameFile(c.text, "t.agm"));
    c.check(g);
  }
}

// Every broken text must throw a LoadError with the expected number, a message that holds the
// expected phrase, and the file name.
TEST(GameFileReader, FailsOnBrokenLayout) {
  struct Case {
    const char* name;
    std::string text;
    int number;
    const char* phrase;
  };
  // The map, the marker and "1,0": CustomLook 1 with MenuStyle 0, so the palette is read next.
  // Cases add a broken palette or stop before the speeds.
  const std::string e1 = kMap + "16\r\n1,0\r\n";
  const std::vector<Case> cases = {
      {"ends before the twelfth header item", "\"T\",\"\",\"s\",1,1,1,1,\"j\",\"e\"\r\n",
       LoadErrorNo::InputPastEnd, "line 2: the file ends before the clear sound file"},
      {"empty file", "", LoadErrorNo::InputPastEnd, "game title"},
      {"ends before the last map row", WithHeader("020000\r\n"), LoadErrorNo::InputPastEnd,
       "line 5: the file ends before map row 2 of 2"},
      {"ends inside the palette", WithHeader(e1 + "1,2,3\r\n4,5"), LoadErrorNo::InputPastEnd,
       "blue of colour 1"},
      {"ends before the speeds", WithHeader(e1 + kPalette), LoadErrorNo::InputPastEnd,
       "MaxRunSpeed"},
      {"ends inside the skin pieces", WithHeader(kMap + "16\r\n0,2\r\n\"Skin\"\r\n1,2,3,4,5,6\r\n"),
       LoadErrorNo::InputPastEnd, "SrcX of skin piece 1"},
      {"ends right after the marker", WithHeader(kMap + "16\r\n"), LoadErrorNo::InputPastEnd,
       "CustomLook"},
      {"time limit 32768", "\"T\",\"\",\"s\",32768,6,1,1,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n",
       LoadErrorNo::Overflow, "the time limit (header item 4) is 32768"},
      {"walk period -32769", "\"T\",\"\",\"s\",1,-32769,1,1,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n",
       LoadErrorNo::Overflow, "walk animation period"},
      {"column count 40000", "\"T\",\"\",\"s\",1,1,1,40000,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n",
       LoadErrorNo::Overflow, "column count"},
      {"MenuStyle out of range", WithHeader(kMap + "16\r\n0,99999\r\n"), LoadErrorNo::Overflow,
       "MenuStyle"},
      {"skin piece out of range", WithHeader(kMap + "16\r\n0,2\r\n\"Skin\"\r\n1,2,3,4,5,70000\r\n"),
       LoadErrorNo::Overflow, "Height of skin piece 0"},
      {"colour 256", WithHeader(e1 + "1,2,256\r\n"), LoadErrorNo::Overflow,
       "line 8: the blue of colour 0 (PanelColour) is 256"},
      {"colour -1", WithHeader(e1 + "-1,2,3\r\n"), LoadErrorNo::Overflow, "red of colour 0"},
      {"row count 0", "\"T\",\"\",\"s\",1,1,0,1,\"\",\"\",\"\",\"\",\"\"\r\n",
       LoadErrorNo::OutOfRange, "row count is 0"},
      {"column count 0", "\"T\",\"\",\"s\",1,1,1,0,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n",
       LoadErrorNo::OutOfRange, "column count is 0"},
      {"column count -5", "\"T\",\"\",\"s\",1,1,1,-5,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n",
       LoadErrorNo::OutOfRange, "column count is -5"},
      {"a number item holding text",
       "\"T\",\"\",\"s\",soon,1,1,1,\"\",\"\",\"\",\"\",\"\"\r\n01\r\n", LoadErrorNo::TypeMismatch,
       "the time limit (header item 4) must be a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadGameFile(c.text, "t.agm");
      // Flags a case that returned normally. Any exception other than LoadError escapes the loop
      // and fails the whole test.
      ADD_FAILURE() << "no failure";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_NE(std::string(e.what()).find(c.phrase), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("t.agm"), std::string::npos) << e.what();
    }
  }
}

// What a page fetches and publish-web.sh copies beside a game.
TEST(GameFileReader, NamedFiles) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  // Names come in order of first appearance, each only once, with empty names dropped and
  // backslashes turned into slashes. In the second case "pic\s.png", "j", "", "j", "o", "" becomes
  // pic/s.png, j, o.
  const std::vector<Case> cases = {
      {"sheet, the five sounds and music", WithHeader(kMap), {"s.png", "j", "e", "c", "o", "m"}},
      {"each name once, empty ones left out, \\ as /",
       "\"T\",\"\",\"pic\\s.png\"\r\n100,6,2,3\r\n\"j\",\"\",\"j\",\"o\",\"\"\r\n" + kMap,
       {"pic/s.png", "j", "o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamedFiles(ReadGameFile(c.text, "t.agm")), c.expected);
  }
  // The menu sounds of an extended game, from the sample.
  std::vector<std::string> sample = NamedFiles(
      ReadGameFile(test::ReadFile(test::SourcePath("games/sample/sample.agm")), "sample.agm"));
  // The sample is an extended game, so its select and accept sounds follow the music.
  EXPECT_EQ(sample, (std::vector<std::string>{"tiles.png", "jump.wav", "stomp.wav", "clear.wav",
                                              "over.wav", "bgm.mid", "select.wav", "accept.wav"}));
}

// hopscape-sim --fields prints this; the studio's tests compare their
// reading with it field by field.
TEST(GameFileReader, FieldsAsJson) {
  // Lists every field in a fixed order. A plain game shows CustomLook 0, the default palette,
  // speeds 4, 10, 15 and 10, SkinRead false, and the map as nested rows.
  const std::string plain =
      "{\"GameTitle\":\"T\",\"GameNote\":\"\",\"TileSheetFile\":\"s.png\",\"TimeLimit\":100,"
      "\"WalkAnimPeriod\":6,\"RowCount\":2,\"ColCount\":3,\"JumpSoundFile\":\"j\","
      "\"EnemySoundFile\":\"e\",\"ClearSoundFile\":\"c\",\"GameOverSoundFile\":\"o\","
      "\"BgmFile\":\"m\",\"Map\":[[2,0,0],[0,1,2]],\"ExtendedGame\":false,\"CustomLook\":0,"
      "\"MenuStyle\":0,\"Palette\":[[255,255,255],[0,0,0],[255,255,255],[128,128,128],[255,0,0],"
      "[0,0,255],[100,100,100]],\"MaxRunSpeed\":4,\"MaxFallSpeed\":10,\"JumpSpeed\":15,"
      "\"BounceSpeed\":10,\"SelectSoundFile\":\"\",\"AcceptSoundFile\":\"\",\"SkinRead\":false,"
      "\"SkinPieces\":[";
  std::string pieces;
  // Seventeen pieces of six zeros, with a comma only between pieces.
  for (int n = 0; n < 17; ++n) pieces += std::string(n ? "," : "") + "[0,0,0,0,0,0]";
  EXPECT_EQ(GameFileJson(ReadGameFile(WithHeader(kMap), "t.agm")), plain + pieces + "]}");

  // Texts escaped as JSON; the extended section with a skin.
  const GameFile g =
      ReadGameFile("say \"hi\",\"a\tb\",s.png,1,1,1,1,j,e,c,o,m\r\n07\r\n16\r\n1,2\r\n" + kPalette +
                       "5,11,16,9\r\n\"sel.wav\",\"\"\r\n" + SkinLines("Skin"),
                   "t.agm");
  // The unquoted title keeps its quote marks as text, and the quoted note keeps its tab; both must
  // come out escaped. "1,2" reads the palette, speeds and sounds, then a skin.
  const std::string json = GameFileJson(g);
  for (const char* part :
       {"\"GameTitle\":\"say \\\"hi\\\"\"", "\"GameNote\":\"a\\tb\"", "\"Map\":[[7]]",
        "\"ExtendedGame\":true,\"CustomLook\":1,\"MenuStyle\":2,\"Palette\":[[1,2,3],[4,5,6],",
        "\"MaxRunSpeed\":5,\"MaxFallSpeed\":11,\"JumpSpeed\":16,\"BounceSpeed\":9,"
        "\"SelectSoundFile\":\"sel.wav\",\"AcceptSoundFile\":\"\",\"SkinRead\":true,"
        "\"SkinPieces\":[[0,1,2,3,4,5],[1,1,2,3,4,5],"}) {
    // Each part is looked for on its own, so the test need not spell out the whole output.
    EXPECT_NE(json.find(part), std::string::npos) << part << " not in " << json;
  }
}

// A pair reads like the start of a number: leading blanks and a sign are allowed, and reading
// stops at the first non-digit. So "7a" gives 7 and "1." gives 1, while a pair with no leading
// digit, such as "a1", ".5" or "  ", gives 0.
TEST(GameFileReader, TileCodeOfPair) {
  struct Case {
    const char* pair;
    int code;
  };
  const Case cases[] = {{"05", 5},  {" 5", 5},  {"5 ", 5},  {"  ", 0}, {"ab", 0},
                        {"99", 99}, {"-3", -3}, {"+4", 4},  {"1.", 1}, {".5", 0},
                        {"-.", 0},  {"7a", 7},  {"\t8", 8}, {"a1", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TileCodeOfPair(static_cast<unsigned char>(c.pair[0]),
                             static_cast<unsigned char>(c.pair[1])),
              c.code)
        << "'" << c.pair << "'";
  }
  // Characters are passed as code points, and 0 as the second stands for a character that is
  // missing.
  EXPECT_EQ(TileCodeOfPair(U'4', 0), 4);  // second character missing: short row
}

// Valid UTF-8 is kept with any byte-order mark removed. Any other text is decoded as code page
// 932, and a byte it cannot decode becomes U+FFFD.
TEST(GameText, DecodesUtf8AndCodePage932) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain ASCII", "abc\r\n", "abc\r\n"},
      {"UTF-8 kept", "\xE8\xA1\xA8\xE7\xA4\xBA", "表示"},
      {"byte-order mark dropped",
       "\xEF\xBB\xBF"
       "abc",
       "abc"},
      // 0x5C, the backslash byte, as the second byte of a double-byte character.
      {"code page 932 with a backslash trail byte", "\x83\x5C\x83\x74\x83\x67\x95\x5C\x8E\xA6",
       "ソフト表示"},
      {"code page 932 half-width katakana", "\xB1\xB2", "ｱｲ"},
      {"undecodable byte replaced", "a\x81", "a\xEF\xBF\xBD"},
      {"overlong UTF-8 read as code page 932", "\xC0\xAF", "ﾀｯ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeGameText(c.bytes), c.text) << c.name;
  }
}

TEST(GameText, ShiftJisFixtureTitle) {
  std::string bytes = test::ReadFile(test::SourcePath("tests/fixtures/games/sjis_title.agm"));
  // Proves the fixture is not valid UTF-8, so the code page 932 path is the one being tested.
  ASSERT_FALSE(IsValidUtf8(bytes));
  GameFile g = ReadGameFile(DecodeGameText(bytes), "sjis_title.agm");
  EXPECT_EQ(g.GameTitle, "ソフト表示ゲーム");
  // The reader keeps the backslash; only NamedFiles turns it into a slash.
  EXPECT_EQ(g.TileSheetFile, "art\\sheet.png");
  EXPECT_EQ(g.RowCount, 8);
}

}  // namespace
}  // namespace hop
