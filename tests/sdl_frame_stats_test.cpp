// The frame-period statistic the desktop program prints on request.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/frame_stats.h"

namespace hop {
namespace {

// These helpers build lists of periods; the 1-to-n list is in reverse order, so the summary must
// sort it.
std::vector<double> Repeat(double v, int n) { return std::vector<double>(n, v); }

std::vector<double> Concat(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<double> OneTo(int n) {
  std::vector<double> v;
  for (int i = n; i >= 1; --i) v.push_back(i);  // unsorted on purpose
  return v;
}

TEST(SdlFrameStats, MedianAndNearestRankPercentile) {
  struct Case {
    const char* Name;
    std::vector<double> Periods;
    size_t Count;
    double Median;
    double P99;
  };
  // Percentiles use the nearest rank, ceil(0.99 * n). For 1 to 100 the rank is 99, giving 99; for
  // 1 to 101 it is ceil(99.99) = 100, giving 100. For 200 frames the rank is 198: with 198 frames
  // at 25 that is still 25, with 197 it is the 40. With an even count the median is the mean of
  // the middle pair, so 1 to 100 gives 50.5.
  const Case cases[] = {
      {"nothing measured", {}, 0, 0, 0},
      {"one period", {25.0}, 1, 25.0, 25.0},
      {"odd count, unsorted", {27.0, 25.0, 26.0}, 3, 26.0, 27.0},
      {"even count averages the middle pair", {24.0, 26.0, 25.0, 30.0}, 4, 25.5, 30.0},
      {"1 to 100", OneTo(100), 100, 50.5, 99.0},
      {"1 to 101", OneTo(101), 101, 51.0, 100.0},
      {"two slow frames in 200 are above the 99th percentile",
       Concat(Repeat(25.0, 198), {40.0, 50.0}), 200, 25.0, 25.0},
      {"three slow frames in 200 reach it", Concat(Repeat(25.0, 197), {40.0, 45.0, 50.0}), 200,
       25.0, 40.0},
  };
  for (const Case& c : cases) {
    FramePeriodSummary s = SummariseFramePeriods(c.Periods);
    EXPECT_EQ(s.Count, c.Count) << c.Name;
    EXPECT_DOUBLE_EQ(s.MedianMs, c.Median) << c.Name;
    EXPECT_DOUBLE_EQ(s.P99Ms, c.P99) << c.Name;
  }
}

TEST(SdlFrameStats, OneLineWithTwoDecimals) {
  // Values are rounded to two decimals: 25.0149 gives 25.01 and 25.9 gives 25.90. An empty summary
  // prints zeros.
  EXPECT_EQ(FormatFrameStats({812, 25.0149, 25.9}), "frames=812 median_ms=25.01 p99_ms=25.90");
  EXPECT_EQ(FormatFrameStats({}), "frames=0 median_ms=0.00 p99_ms=0.00");
}

}  // namespace
}  // namespace hop
