#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brimtone::test {

// Upward crossings of the mean, located between samples, over the whole
// take: the frequency in Hz of a steady tone, 0 when nothing repeats.
inline double Fundamental(const std::vector<int16_t>& samples, double rate = 44100.0) {
  double mean = 0;
  for (int16_t sample : samples) mean += sample;
  mean /= static_cast<double>(samples.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1] - mean, b = samples[i] - mean;
    if (a < 0 && b >= 0) {
      const double at = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

}  // namespace brimtone::test
