// Whole numbers read from text: what is a number, and the range.
#include "core/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace hop::test {
namespace {

constexpr int64_t Int64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Int64Max = std::numeric_limits<int64_t>::max();

TEST(WholeNumber, DigitsOnlyWithinTheRange) {
  struct Case {
    std::string_view Text;
    int64_t Min, Max;
    std::optional<int64_t> Number;
  };
  const std::vector<Case> cases = {
      // Counts: the default range, from 0 up.
      {"0", 0, Int64Max, 0},
      {"42", 0, Int64Max, 42},
      {"0099", 0, Int64Max, 99},
      {"9223372036854775807", 0, Int64Max, Int64Max},
      {"9223372036854775808", 0, Int64Max, std::nullopt},
      {"99999999999999999999999", 0, Int64Max, std::nullopt},
      {"-5", 0, Int64Max, std::nullopt},
      {"-0", 0, Int64Max, std::nullopt},
      // Not numbers at all.
      {"", 0, Int64Max, std::nullopt},
      {"-", -10, 10, std::nullopt},
      {"+5", 0, Int64Max, std::nullopt},
      {" 5", 0, Int64Max, std::nullopt},
      {"5 ", 0, Int64Max, std::nullopt},
      {"5\n", 0, Int64Max, std::nullopt},
      {"12x", 0, Int64Max, std::nullopt},
      {"3.5", 0, Int64Max, std::nullopt},
      {"1e3", 0, Int64Max, std::nullopt},
      {"0x10", 0, Int64Max, std::nullopt},
      {"--5", -10, 10, std::nullopt},
      {"\xef\xbc\x95", 0, Int64Max, std::nullopt},  // a full-width 5
      // Only the text's own characters count, not what follows in memory.
      {std::string_view("12345").substr(0, 2), 0, Int64Max, 12},
      {std::string_view("7x").substr(0, 1), 0, Int64Max, 7},
      // Both ends of a range are inside it.
      {"16", 0, 16, 16},
      {"17", 0, 16, std::nullopt},
      {"0", 1, 16, std::nullopt},
      {"1", 1, 16, 1},
      // Signed ranges take a minus.
      {"-32768", -32768, 32767, -32768},
      {"-32769", -32768, 32767, std::nullopt},
      {"32767", -32768, 32767, 32767},
      {"32768", -32768, 32767, std::nullopt},
      {"-0", -32768, 32767, 0},
      {"-9223372036854775808", Int64Min, Int64Max, Int64Min},
      {"-9223372036854775809", Int64Min, Int64Max, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << c.Text << "\" in " << c.Min << ".." << c.Max);
    EXPECT_EQ(ParseWholeNumber(c.Text, c.Min, c.Max), c.Number);
  }
}

TEST(WholeNumber, TheDefaultRangeIsEveryCount) {
  EXPECT_EQ(ParseWholeNumber("9223372036854775807"), Int64Max);
  EXPECT_EQ(ParseWholeNumber("0"), 0);
  EXPECT_EQ(ParseWholeNumber("-1"), std::nullopt);
}

}  // namespace
}  // namespace hop::test
