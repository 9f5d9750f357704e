// Messages in the user's language: the choice of language, the compiled
// catalogue, and each kind of message in Japanese and English.
#include "services/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "core/message_text.h"
#include "game/loader.h"
#include "platform/relay.h"
#include "play/round.h"
#include "play/save_file.h"
#include "services/layout.h"
#include "shell/comfort.h"
#include "test_support.h"

namespace hop::test {
namespace {

TEST(Messages, LanguageComesFromTheFirstVariableThatIsSetAndNotEmpty) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* language;
  };
  const std::vector<Case> cases = {
      {{}, "en"},
      {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
      {{{"LANGUAGE", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, "en"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "de_DE"}}, "ja"},
      {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "en_GB"}}, "ja"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "fr_FR"}}, "en"},
      {{{"LANG", "jam"}}, "ja"},  // the rule looks only at the first two letters
  };
  for (const Case& c : cases) {
    const std::string got = ChooseLanguage(
        [&](const char* name) {
          auto it = c.env.find(name);
          return it == c.env.end() ? std::string() : it->second;
        },
        "");
    EXPECT_EQ(got, c.language) << ::testing::PrintToString(c.env);
  }
}

// Windows sets none of the variables: there the user's interface language
// decides, and a variable that is set still wins.
TEST(Messages, WithoutTheVariablesTheSystemLanguageDecides) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* system;
    const char* language;
  };
  const std::vector<Case> cases = {
      {{}, "ja", "ja"},
      {{}, "en", "en"},
      {{}, "de", "en"},
      {{}, "", "en"},
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, "ja", "ja"},
      {{{"LANG", "en_US.UTF-8"}}, "ja", "en"},
      {{{"LANG", "C"}}, "ja", "en"},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}}, "en", "ja"},
      {{{"LANGUAGE", "ja"}}, "de", "ja"},
  };
  for (const Case& c : cases) {
    const std::string got = ChooseLanguage(
        [&](const char* name) {
          auto it = c.env.find(name);
          return it == c.env.end() ? std::string() : it->second;
        },
        c.system);
    EXPECT_EQ(got, c.language) << ::testing::PrintToString(c.env) << " system " << c.system;
  }
}

TEST(Messages, CatalogueOfTheBuildAndBrokenOnes) {
  const std::string mo = std::string(HOPSCAPE_BINARY_DIR) + "/locale/en/LC_MESSAGES/hopscape.mo";
  const auto en = ReadCatalogue(mo);
  ASSERT_FALSE(en.empty()) << mo;
  EXPECT_EQ(en.at("エラー"), "Error");
  EXPECT_EQ(en.count(""), 0u);  // the header is no message
  TempDir dir;
  EXPECT_TRUE(ReadCatalogue(dir.Str() + "/missing.mo").empty());
  WriteFile(dir.Str() + "/short.mo", std::string("\xde\x12\x04\x95", 4));
  EXPECT_TRUE(ReadCatalogue(dir.Str() + "/short.mo").empty());
  // A table pointing past the end of the file.
  std::string cut = ReadFile(mo);
  WriteFile(dir.Str() + "/cut.mo", cut.substr(0, cut.size() / 2));
  EXPECT_TRUE(ReadCatalogue(dir.Str() + "/cut.mo").empty());
}

// Each kind of message: the loader's failure, the rejected save, the
// scrambler's error, the open-file dialog.
TEST(Messages, EveryKindInBothLanguages) {
  struct Case {
    const char* language;
    const char *errorTitle, *warningTitle, *invalidSave, *overflow, *dialog;
  };
  const std::vector<Case> cases = {
      {"ja", "エラー", "警告", "セーブデータが不正です。", "オーバーフローしました。",
       "ゲームを開く\tHopscapeゲーム(*.agm)"},
      {"en", "Error", "Warning", "The save data is invalid.", "Overflow.",
       "Open game\tHopscape games (*.agm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    HeadlessFixture f;
    Program& p = *f.P;
    UseLanguage(p, c.language, std::string(HOPSCAPE_BINARY_DIR) + "/locale");
    LoadGame(p, f.Dir.Str() + "/nosuch.agm");
    LoadGame(p, SourcePath("games/sample/sample.agm"));
    WriteFile(SaveFolder(p) + "/" + p.Game.GameTitle + ".sav", "not a save file");
    EXPECT_FALSE(StartRound(p, true));
    ScrambleText(p, "耀");  // lowering leaves the 16-bit range
    f.Sys.QueueDialogAnswer("cancel");
    LoadGame(p, "");
    ASSERT_EQ(f.Sys.Messages.size(), 3u);
    EXPECT_EQ(f.Sys.Messages[0].Title, c.errorTitle);
    EXPECT_EQ(f.Sys.Messages[0].Text.rfind("53 ： ", 0), 0u) << f.Sys.Messages[0].Text;
    EXPECT_EQ(f.Sys.Messages[1].Title, c.warningTitle);
    EXPECT_EQ(f.Sys.Messages[1].Text, c.invalidSave);
    EXPECT_EQ(f.Sys.Messages[2].Title, c.errorTitle);
    EXPECT_EQ(f.Sys.Messages[2].Text, c.overflow);
    EXPECT_EQ(f.Sys.DialogTexts, (std::vector<std::string>{c.dialog}));
  }
}

// Every caption notice in both languages: a game that waits for the title
// menu, one a recording turns away, the screenshot (saved, and not, with its
// reason), and sound that cannot be heard.
TEST(Messages, CaptionNoticesInBothLanguages) {
  // What a window reports beside the headless one's keys and drops.
  struct Window : PlatformRelay {
    using PlatformRelay::PlatformRelay;
    ComfortRequests TakeComfortRequests() override {
      ComfortRequests r = PlatformRelay::TakeComfortRequests();
      r.DropsRefused = std::exchange(Refused, false);
      r.Sound = std::exchange(Sound, SoundTrouble::None);
      return r;
    }
    bool Refused = false;
    SoundTrouble Sound = SoundTrouble::None;
  };
  struct Case {
    const char* language;
    std::vector<std::string> notices;  // {}: the folder a screenshot could not go to
  };
  const std::vector<Case> cases = {
      {"ja",
       {"タイトルメニューに戻るとこのゲームを開きます", "記録中と再生中はほかのゲームを開けません",
        "スクリーンショットを保存しました",
        "スクリーンショットを保存できません: フォルダ {} を作れません",
        "MIDI の出力がありません: 音楽は鳴りません", "音を出す装置がありません: 音は鳴りません"}},
      {"en",
       {"This game opens when you are back at the title menu",
        "No other game opens while a run is recorded or played back", "Screenshot saved",
        "Screenshot not saved: cannot make the folder {}", "No MIDI output: the music is silent",
        "No sound device: the game is silent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    HeadlessFixture f;
    Window window(f.Sys);
    Program p(window);
    p.Shell.ProgramDir = f.P->Shell.ProgramDir;
    UseLanguage(p, c.language, std::string(HOPSCAPE_BINARY_DIR) + "/locale");
    p.Shell.Mode = GameMode::Playing;
    f.Sys.DropFile(SourcePath("games/sample/sample.agm"));
    ComfortPass(p);
    window.Refused = true;
    ComfortPass(p);
    f.Sys.SetPicturesFolder(f.Dir.Str() + "/pictures");
    f.Sys.TapKey(123);
    ComfortPass(p);
    WriteFile(f.Dir.Str() + "/file", "");
    const std::string bad = f.Dir.Str() + "/file/pictures";
    f.Sys.SetPicturesFolder(bad);
    f.Sys.TapKey(123);
    ComfortPass(p);
    for (SoundTrouble t : {SoundTrouble::NoMidiOutput, SoundTrouble::NoSoundDevice}) {
      window.Sound = t;
      ComfortPass(p);
    }
    std::vector<std::string> expected = c.notices;
    std::string& failed = expected[3];
    failed.replace(failed.find("{}"), 2, bad);
    EXPECT_EQ(f.Sys.Notices, expected);
  }
}

// Parts go where the (translated) pattern puts them, in any order or not at
// all; a value is never read as a pattern.
TEST(Messages, PartsFollowTheTranslatedPattern) {
  const std::map<std::string, std::string> catalogue = {
      {"{0} of {1}", "{1} の {0}"}, {"item", "項目"}, {"{0} ({1})", "{0}"}};
  auto translate = [&](const std::string& s) {
    auto it = catalogue.find(s);
    return it == catalogue.end() ? s : it->second;
  };
  struct Case {
    MessageText message;
    const char *english, *translated;
  };
  const std::vector<Case> cases = {
      {Say("{0} of {1}", {Say("item"), Value(3)}), "item of 3", "3 の 項目"},
      {Say("{0} ({1})", {Value("a.png"), Value("libpng error")}), "a.png (libpng error)", "a.png"},
      {Say("{0} of {1}", {Value("{1}"), Value("item")}), "{1} of item", "item の {1}"},
      {Say("{0} and {5} {x} {", {Value(1)}), "1 and {5} {x} {", "1 and {5} {x} {"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(Render(c.message), c.english);
    EXPECT_EQ(Render(c.message, translate), c.translated);
  }
}

// The first English word of a message, leaving out file names (*.agm,
// *.png), values quoted from the file and capitalised field names.
std::string EnglishWordIn(const std::string& text) {
  auto wordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' ||
           c == '-';
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      i = close == std::string::npos ? text.size() : close + 1;
      continue;
    }
    if (!wordChar(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && wordChar(text[end])) ++end;
    const std::string word = text.substr(i, end - i);
    i = end;
    auto endsWith = [&word](const char* tail) {
      const std::string t(tail);
      return word.size() >= t.size() && word.compare(word.size() - t.size(), t.size(), t) == 0;
    };
    if (endsWith(".agm") || endsWith(".png") || std::isupper(static_cast<unsigned char>(word[0]))) {
      continue;
    }
    for (size_t k = 0; k + 1 < word.size(); ++k) {
      if (std::islower(static_cast<unsigned char>(word[k])) &&
          std::islower(static_cast<unsigned char>(word[k + 1]))) {
        return word;
      }
    }
  }
  return "";
}

// A failed load reads wholly in one language: in Japanese nothing of the
// English details is left but the file names and the names of the game
// file's own fields; in English the same details are given in English.
TEST(Messages, LoadFailuresReadInOneLanguage) {
  struct Case {
    const char* game;     // a broken game among the fixtures
    const char *ja, *en;  // a phrase of each language's message
  };
  const std::vector<Case> cases = {
      {"broken_header_ends.agm", "ファイルにこれ以上データがありません", "Input past end of file"},
      {"broken_map_ends.agm", "行目（全 8 行）の前でファイルが終わっています", "map row 6 of 8"},
      {"broken_extended_ends.agm", "色 1（OutlineColour）の青の前", "blue of colour 1"},
      {"broken_time_overflow.agm", "制限時間（ヘッダー項目 4）が", "it must lie between"},
      {"broken_colour_range.agm", "0 から 255 までの値でなければなりません", "is 256"},
      {"broken_rows_zero.agm", "マップには 1 行以上が必要です", "row count is 0"},
      {"broken_cols_zero.agm", "マップには 1 列以上が必要です", "column count is 0"},
      {"broken_not_a_number.agm", "は数値でなければなりません（\"fast\" です）", "\"fast\""},
      {"broken_sheet_missing.agm", "のヘッダー項目 3）がありません", "does not exist"},
      {"broken_sheet_not_picture.agm", "は画像ではありません", "is not a picture ("},
      {"nosuch.agm", "ゲームファイル", "the game file"},
  };
  for (const char* language : {"ja", "en"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + " " + c.game);
      HeadlessFixture f;
      Program& p = *f.P;
      UseLanguage(p, language, std::string(HOPSCAPE_BINARY_DIR) + "/locale");
      const std::string game = SourcePath(std::string("tests/fixtures/games/") + c.game);
      LoadGame(p, game);
      ASSERT_EQ(f.Sys.Messages.size(), 1u);
      const std::string& text = f.Sys.Messages[0].Text;
      EXPECT_EQ(f.Sys.Messages[0].Title, std::string(language) == "ja" ? "エラー" : "Error");
      EXPECT_NE(text.find(std::string(language) == "ja" ? c.ja : c.en), std::string::npos) << text;
      if (std::string(language) != "ja") continue;
      // Without the file names, the values quoted from the file and the
      // names of the file's fields, no English word remains.
      EXPECT_EQ(EnglishWordIn(text), "") << text;
    }
  }
}

// The headless runner follows the environment as the desktop program does.
TEST(Messages, RunnerFollowsTheEnvironment) {
  const std::string sim = std::string(HOPSCAPE_BINARY_DIR) + "/hopscape-sim";
  TempDir dir;
  for (const auto& [language, text] : std::vector<std::pair<std::string, std::string>>{
           {"ja", "開発者向けモードで起動しています。"}, {"en", "Started in developer mode."}}) {
    const std::string log = dir.Str() + "/messages-" + language + ".txt";
    // The catalogues are found beside the runner; its files go to a temporary copy of the system
    // folder.
    const std::string cmd = "LANGUAGE=" + language + " LC_ALL=C " + sim +
                            " --command-line /develop --frames 3 --messages " + log +
                            " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(ReadFile(log), "0\tinformation\tHopscape\t" + text + "\n");
  }
}

// The catalogues come from the first folder that has one for the language.
// Folder `b` gives English the Japanese catalogue, so which folder was read
// shows in the translations.
TEST(Messages, CataloguesFromTheFirstFolderWithTheLanguage) {
  TempDir dir;
  const std::string built = std::string(HOPSCAPE_BINARY_DIR) + "/locale/";
  const std::string a = dir.Str() + "/a", b = dir.Str() + "/b", none = dir.Str() + "/none";
  auto place = [](const std::string& from, const std::string& folder, const std::string& lang) {
    std::filesystem::create_directories(folder + "/" + lang + "/LC_MESSAGES");
    std::filesystem::copy_file(from, folder + "/" + lang + "/LC_MESSAGES/hopscape.mo");
  };
  const std::string en = built + "en/LC_MESSAGES/hopscape.mo";
  const std::string ja = built + "ja/LC_MESSAGES/hopscape.mo";
  place(en, a, "en");
  place(ja, b, "en");
  place(ja, b, "ja");
  struct Case {
    const char* language;
    std::vector<std::string> folders;
    std::string catalogue;  // empty: none
  };
  const std::vector<Case> cases = {
      {"en", {a, b}, en}, {"en", {b, a}, ja},    {"en", {none, b}, ja},
      {"ja", {a, b}, ja}, {"ja", {a, none}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + ::testing::PrintToString(c.folders));
    HeadlessFixture f;
    using Texts = std::unordered_map<std::string, std::string>;
    f.P->Translations = Texts{{"left", "over"}};
    UseLanguage(*f.P, c.language, c.folders);
    EXPECT_EQ(*f.P->Translations, c.catalogue.empty() ? Texts{} : ReadCatalogue(c.catalogue));
  }
}

// A runner given a program folder without catalogues reads those of its own
// copy: the loader's message reads wholly in the language asked for.
TEST(Messages, RunnerForAFolderWithoutCataloguesReadsItsOwn) {
  const std::string sim = std::string(HOPSCAPE_BINARY_DIR) + "/hopscape-sim";
  const std::string game = SourcePath("tests/fixtures/games/broken_map_ends.agm");
  struct Case {
    const char *language, *title, *phrase;
  };
  for (const Case& c : std::vector<Case>{
           {"ja", "エラー", "行目（全 8 行）の前でファイルが終わっています"},
           {"en", "Error", "map row 6 of 8"},
       }) {
    SCOPED_TRACE(c.language);
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "program");
    const std::string log = dir.Str() + "/messages.txt";
    const std::string cmd = "LANGUAGE=" + std::string(c.language) + " LC_ALL=C " + sim +
                            " --program-dir '" + dir.Str() + "/program' --command-line '" + game +
                            "' --frames 3 --messages '" + log + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<std::string> lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string("0\twarning\t") + c.title + "\t", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.phrase), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace hop::test
