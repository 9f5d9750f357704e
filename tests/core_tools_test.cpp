// The small tools every floor shares: SHA-256, UTF-8, JSON strings, hex and
// FNV-1a, each against published or hand-checked values.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/escape_text.h"
#include "core/fnv.h"
#include "core/hex.h"
#include "core/sha256.h"
#include "core/utf8.h"

namespace hop::test {
namespace {

TEST(Sha256, GivesThePublishedDigestsAndPadsEveryLengthAtABlockEdge) {
  struct Case {
    std::string Bytes;
    const char* Digest;
  };
  // FIPS 180-4's examples (NIST): "abc", the 448-bit and 896-bit messages,
  // a million 'a's, and the empty message.
  std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Lengths on both sides of where the padding needs a second block
  // (digests from another implementation).
  const std::vector<std::pair<size_t, const char*>> edges = {
      {1, "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a"},
      {55, "86bdf1401483a3d48aa0b853de242db9073b3e9e190bd1c8073abf0eba3d3ea7"},
      {56, "3682950d356858453c48a040cf03790b27a8a5bb541df1c7b2741140f1ca041d"},
      {57, "a1a4f023df6eac2b87153a848c362a381988a3034d6078abb92b1c5618f08def"},
      {63, "308f063ec4dcb7154b236d356430791a13a7b3001d6a375dcfd686368c68950f"},
      {64, "197a5d2e6d3bc917955f5c5f4fd66bf316cb07ee58f6110a730c08c11b5563e0"},
      {65, "0e0450689e33dcf6ce90264391ad6f82e0efe546579e57c0fe8dc759a37fe26a"},
      {119, "de55d54be9f6c0db65425d6e308db6ba9e8eea6e35b070e2dcd39919b668ff9c"},
      {120, "033f2213655dffe41d5824f3babf21b7f7dcb731d1c6ff1835b4937b2a16db00"},
      {128, "22a665a43655bc61baeb62241a1bb247b0d8ce7c6352dbcbb035e73b99c310b2"},
      {1000, "d4684165c6382aa9fb47cb7d085eaaf522daab2dfedd176d2314754f50433c79"},
  };
  for (const auto& [n, digest] : edges) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>((i * 131 + n) & 0xFF);
    cases.push_back({bytes, digest});
  }
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.Bytes), c.Digest) << c.Bytes.size() << " bytes";
}

TEST(Utf8, TakesWellFormedCharactersOnly) {
  struct Case {
    std::string Bytes;
    bool Valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},               // é
      {"\xE8\xA8\xAD", true},           // 設
      {"\xF0\x9F\xA7\xBF", true},       // U+1F9FF
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\x80", false},                  // a stray continuation byte
      {"\xE8\xA8", false},              // cut short
      {"\xC0\x80", false},              // an overlong NUL
      {"\xE0\x80\xAF", false},          // an overlong '/'
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},  // a five-byte form
      {"ok\xFF", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << testing::PrintToString(c.Bytes);

  size_t at = 0;
  const std::string mixed = "a\xFF\xE8\xA8\xAD";
  EXPECT_EQ(uint32_t{NextCodePointOrReplacement(mixed, at)}, uint32_t{'a'});
  EXPECT_EQ(uint32_t{NextCodePointOrReplacement(mixed, at)}, 0xFFFDu);
  EXPECT_EQ(at, 2u) << "a bad byte is passed over alone";
  EXPECT_EQ(uint32_t{NextCodePointOrReplacement(mixed, at)}, 0x8A2Du);  // 設
  EXPECT_EQ(at, mixed.size());
}

TEST(Utf8, WritesWhatItReadsAtEveryLengthsEdge) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string text;
    AppendUtf8(text, cp);
    size_t at = 0;
    const std::optional<char32_t> back = NextCodePoint(text, at);
    ASSERT_TRUE(back) << uint32_t{cp};
    EXPECT_EQ(uint32_t{*back}, uint32_t{cp});
    EXPECT_EQ(at, text.size());
  }
}

// Text written in pieces (a console's buffer) holds back a character cut
// short at its end and nothing else.
TEST(Utf8, WholeCharsLengthHoldsBackOnlyACharacterCutShort) {
  struct Case {
    std::string Bytes;
    size_t Whole;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3", 1},
      {"a\xC3\xA9", 3},
      {"\xE3\x81", 0},
      {"\xE3\x81\x82", 3},
      {"x\xF0\x9F\x98", 1},
      {"x\xF0\x9F\x98\x80", 5},
      {"\x80\x80", 2},           // continuation bytes alone wait for nothing
      {"a\x80\x80\x80\x80", 5},  // nor do more than a character can have
      {"\xE3\x81\x82\xE3", 3},   // only the last character is held back
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeCharsLength(c.Bytes), c.Whole) << testing::PrintToString(c.Bytes);
  }
}

TEST(JsonText, EscapesWhatJsonMustAndReplacesBytesThatAreNotUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"plain 123", R"("plain 123")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("\x01\x1F\x7F", 3), R"("\u0001\u001f\u007f")"},
      {std::string("nul\0end", 7), R"("nul\u0000end")"},
      {"\xE8\xA8\xAD\xE5\xAE\x9A", "\"\xE8\xA8\xAD\xE5\xAE\x9A\""},
      {"a\xFF"
       "b\xE8\xA8",
       R"("a\ufffdb\ufffd\ufffd")"},
      // C1 controls (a terminal's CSI among them) escaped; U+00A0 on is text.
      {"\xC2\x80\xC2\x9B"
       "1m\xC2\xA0",
       "\"\\u0080\\u009b1m\xC2\xA0\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json);
}

TEST(PrintableText, EscapesEverythingThatCommandsATerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"games/sample.agm", "games/sample.agm"},
      // Windows paths and quotes stay as they are.
      {R"(C:\games\"a b".agm)", R"(C:\games\"a b".agm)"},
      {"\xE8\xA8\xAD\xE5\xAE\x9A \xF0\x9F\x98\x80", "\xE8\xA8\xAD\xE5\xAE\x9A \xF0\x9F\x98\x80"},
      // The terminal's title and colour.
      {"\x1B]0;PWNED\x07\x1B[31mred", R"(\x1b]0;PWNED\x07\x1b[31mred)"},
      {"a\nb\rc\td", R"(a\nb\rc\td)"},
      {std::string("nul\0end\x7F", 8), R"(nul\x00end\x7f)"},
      // C1 as UTF-8: CSI (U+009B), OSC (U+009D), the range's ends.
      {"\xC2\x9B"
       "2J\xC2\x9D\xC2\x80\xC2\x9F\xC2\xA0",
       "\\u009b2J\\u009d\\u0080\\u009f\xC2\xA0"},
      // Bytes that begin no character: each shown by its value.
      {"\x9B"
       "31m\xFF\xC0\xAF\xED\xA0\x80\xE8\xA8",
       R"(\x9b31m\xff\xc0\xaf\xed\xa0\x80\xe8\xa8)"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(PrintableText(text), shown) << shown;
  for (const auto& [text, shown] : cases) {
    const std::string out = PrintableText(text);
    EXPECT_TRUE(IsValidUtf8(out)) << shown;
    for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << shown;
  }
  EXPECT_EQ(PrintableLines("title\x1B[2J\nline two\x07\n"), "title\\x1b[2J\nline two\\x07\n");
}

TEST(Hex, WritesAndReadsLowercaseOnly) {
  EXPECT_EQ(HexOfBytes(std::string("\x00\x7F\x80\xFF", 4)), "007f80ff");
  EXPECT_EQ(HexOfNumber(0xABCu, 8), "00000abc");
  EXPECT_EQ(HexOfNumber(0x85944171F73967E8ull, 16), "85944171f73967e8");
  EXPECT_EQ(BytesOfHex("007f80ff"), std::string("\x00\x7F\x80\xFF", 4));
  EXPECT_EQ(BytesOfHex(""), std::string());
  for (const char* bad : {"abc", "AB", "0g", " 0"}) EXPECT_FALSE(BytesOfHex(bad)) << bad;
  EXPECT_TRUE(IsHexOfLength("00ff", 4));
  EXPECT_FALSE(IsHexOfLength("00FF", 4));
  EXPECT_FALSE(IsHexOfLength("00f", 4));
}

TEST(Fnv, GivesTheReferenceValues) {
  static_assert(Fnv1a32("") == 0x811c9dc5u);
  static_assert(Fnv1a32("a") == 0xe40c292cu);
  static_assert(Fnv1a32("foobar") == 0xbf9cf968u);
  static_assert(Fnv1a64("a") == 0xaf63dc4c8601ec8cull);
  static_assert(Fnv1a64("foobar") == 0x85944171f73967e8ull);
  SUCCEED();
}

}  // namespace
}  // namespace hop::test
