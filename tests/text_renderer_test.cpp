#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font_file.h"
#include "platform/text.h"

namespace hop::test {
namespace {

Surface Drawn(TextRenderer& text, const std::string& utf8) {
  Surface s;
  s.Resize(120, 30, 0);
  text.Draw(s, 2, 2, 16, 0xFFFFFF, utf8);
  return s;
}

bool Blank(const Surface& s) {
  for (Colour c : s.Px) {
    if (c != 0) return false;
  }
  return true;
}

TEST(TextRenderer, CoversWhatTheFaceHasAndNothingElse) {
  ASSERT_FALSE(FindJapaneseFont().empty()) << "no Japanese font (fonts-vlgothic)";
  TextRenderer text;
  struct Case {
    std::string Text;
    bool Covered;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"Start ReStart 0123", true},
      {"設定 ライブラリ ひらがな", true},
      {"\xE0\xB8\x81", false},      // a Thai letter the face lacks
      {"\xF0\x9F\xA7\xBF", false},  // a four-byte one it lacks (U+1F9FF)
      {"A\xFF", false},             // a stray byte draws as U+FFFD, which it lacks
      {"\xE8\xA8", false},          // a sequence cut short: the same
      {"\xC3\xA9t\xC3\xA9", true},  // two-byte sequences
  };
  for (const Case& c : cases) EXPECT_EQ(text.Covers(c.Text), c.Covered) << c.Text;
}

TEST(TextRenderer, AnotherFontFileDrawsFromThatFile) {
  const std::string face = FindJapaneseFont();
  ASSERT_FALSE(face.empty());
  TextRenderer text;
  Surface before = Drawn(text, "Start 設定");
  ASSERT_FALSE(Blank(before));

  text.UseFontFile("/nonexistent/font.ttf");
  EXPECT_TRUE(Blank(Drawn(text, "Start 設定"))) << "the old face or its pictures were kept";
  EXPECT_FALSE(text.Covers("A"));

  text.UseFontFile(face);
  EXPECT_EQ(Drawn(text, "Start 設定").Px, before.Px);
}

}  // namespace
}  // namespace hop::test
