#include "platform/sdl/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace hop {

FramePeriodSummary SummariseFramePeriods(std::vector<double> periodsMs) {
  FramePeriodSummary s;
  s.Count = periodsMs.size();
  if (periodsMs.empty()) return s;
  std::sort(periodsMs.begin(), periodsMs.end());
  size_t n = periodsMs.size();
  s.MedianMs = n % 2 == 1 ? periodsMs[n / 2] : (periodsMs[n / 2 - 1] + periodsMs[n / 2]) / 2;
  // Nearest rank: the smallest value with at least 99 % of the values at or below it.
  size_t rank = (n * 99 + 99) / 100;
  s.P99Ms = periodsMs[std::clamp<size_t>(rank, 1, n) - 1];
  return s;
}

std::string FormatFrameStats(const FramePeriodSummary& s) {
  char line[96];
  std::snprintf(line, sizeof line, "frames=%zu median_ms=%.2f p99_ms=%.2f", s.Count, s.MedianMs,
                s.P99Ms);
  return line;
}

}  // namespace hop
