// Order statistics and bound checks for the benchmark reports.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Summary {
  std::size_t count = 0;
  double min = 0, median = 0, p99 = 0, max = 0;
  std::size_t inside = 0;  // samples within [low, high]
};

// p99 by nearest rank: the smallest sample with at least 99 % of all at or below it.
inline Summary Summarise(std::vector<double> samples, double low, double high) {
  Summary s;
  s.count = samples.size();
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  s.min = samples.front();
  s.max = samples.back();
  const std::size_t n = samples.size();
  s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  s.p99 = samples[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1];
  for (double v : samples) s.inside += v >= low && v <= high;
  return s;
}

// A bound in milliseconds rounded outward to 0.1 ms, as it is quoted.
inline double FloorTenth(double ms) {
  return std::floor(ms * 10 + 1e-9) / 10;
}
inline double CeilTenth(double ms) {
  return std::ceil(ms * 10 - 1e-9) / 10;
}

inline void PrintSummary(const char* what, const Summary& s, double low, double high, int decimals = 3) {
  if (s.count == 0) {
    std::printf("  %-22s no samples\n", what);
    return;
  }
  std::printf("  %-22s n=%zu  min %.*f  median %.*f  p99 %.*f  max %.*f ms", what, s.count, decimals, s.min,
              decimals, s.median, decimals, s.p99, decimals, s.max);
  if (low <= high) {
    std::printf("  bound %.1f..%.1f ms  inside %.1f %% (%zu/%zu)", low, high,
                100.0 * static_cast<double>(s.inside) / static_cast<double>(s.count), s.inside, s.count);
  }
  std::printf("\n");
}

}  // namespace bench
