/*
 * Holds SampleDivider, DividerFor and DivideShort to the exact result of C++ integer division,
 * which truncates toward zero. SumsFor gathers sums on and beside multiples of a divisor, in both
 * signs, for the broad sweep of divisors. The other tests walk the sums of a 40 or 41 cycle
 * sample, try divisors below one, or build sums within DivideShort's 24-bit range.
 */
#include "sound/render/sample_divider.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace brimtone {
namespace {

// Sums around the multiples of h where truncation turns, and the extremes.
std::vector<int32_t> SumsFor(int32_t h) {
  std::vector<int32_t> sums = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
  for (const int64_t k : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{12345},
                          int64_t{INT32_MAX} / h - 1, int64_t{INT32_MAX} / h}) {
    for (int64_t delta = -1; delta <= 1; ++delta) {
      // Needs 64 bits: 12345 * INT32_MAX overflows 32, and with h = 1 the last multiple plus one
      // is 2^31, which the next line drops.
      const int64_t sum = k * h + delta;
      if (sum > INT32_MAX || -sum < INT32_MIN) continue;
      sums.push_back(static_cast<int32_t>(sum));
      sums.push_back(static_cast<int32_t>(-sum));
    }
  }
  return sums;
}

TEST(SampleDividerTest, TruncatesExactlyAsIntegerDivision) {
  std::vector<int32_t> divisors = {1, 2, 3, 7, 39, 40, 41, 42, 255, 641, 1000, 4097, 65535, 65536};
  for (int32_t h = 1; h <= 70000; h += 37) divisors.push_back(h);
  divisors.push_back(INT32_MAX);
  for (const int32_t h : divisors) {
    const SampleDivider divider(h);
    for (const int32_t sum : SumsFor(h)) {
      ASSERT_EQ(divider.Divide(sum), sum / h) << sum << " / " << h;
    }
  }
}

TEST(SampleDividerTest, EveryLevelTimesCyclesOfATypicalSample) {
  // The sums a sample of 40 or 41 cycles can hold: level x cycles, summed.
  for (const int32_t h : {40, 41}) {
    const SampleDivider& divider = DividerFor(h);
    // A step of 7 shares no factor with 40 or 41, so the walk still meets every remainder.
    for (int32_t sum = -32768 * h; sum <= 32767 * h; sum += 7) {
      ASSERT_EQ(divider.Divide(sum), sum / h) << sum << " / " << h;
    }
  }
}

TEST(SampleDividerTest, ADivisorBelowOneActsAsOne) {
  EXPECT_EQ(SampleDivider(0).Divide(-5), -5);
  EXPECT_EQ(DividerFor(-3).Divide(17), 17);
  // -83 / 41 is about -2.02: truncation gives -2, where rounding down would give -3.
  EXPECT_EQ(DividerFor(41).Divide(-83), -2);
}

TEST(SampleDividerTest, ShortCountsDivideEverySumBelowTwoToThe24) {
  for (uint32_t h = 1; h < kShortCounts; ++h) {
    const int32_t limit = (1 << 24) - 1;
    std::vector<int32_t> sums = {0, 1, -1, limit, -limit};
    for (const int32_t q : {1, 2, 1000, limit / static_cast<int32_t>(h)}) {
      for (int32_t delta = -1; delta <= 1; ++delta) {
        const int64_t sum = int64_t{q} * h + delta;
        if (sum > limit) continue;
        sums.push_back(static_cast<int32_t>(sum));
        sums.push_back(static_cast<int32_t>(-sum));
      }
    }
    for (const int32_t sum : sums) {
      // The cast keeps the division signed; with an unsigned h, a negative sum would convert to a
      // huge positive one.
      ASSERT_EQ(DivideShort(sum, h), sum / static_cast<int32_t>(h)) << sum << " / " << h;
    }
  }
  // A typical sample's every sum.
  for (const int32_t h : {40, 41}) {
    for (int32_t sum = -32768 * h; sum <= 32767 * h; sum += 3) {
      ASSERT_EQ(DivideShort(sum, static_cast<uint32_t>(h)), sum / h) << sum << " / " << h;
    }
  }
}

}  // namespace
}  // namespace brimtone
