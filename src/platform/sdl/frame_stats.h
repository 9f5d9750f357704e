// A debug statistic of the real loop: the period between successive frames
// shown, summarised when the program ends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hop {

struct FramePeriodSummary {
  size_t Count = 0;  // frame periods measured
  double MedianMs = 0;
  double P99Ms = 0;  // nearest-rank 99th percentile
};

FramePeriodSummary SummariseFramePeriods(std::vector<double> periodsMs);

// One line: "frames=812 median_ms=25.01 p99_ms=25.90".
std::string FormatFrameStats(const FramePeriodSummary& s);

}  // namespace hop
