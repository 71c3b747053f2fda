#pragma once

#include <array>
#include <cstdint>

namespace brimtone {

// floor(sum x magic / 2^shift), one more for a negative sum: sum / h
// truncated toward zero, for a magic of h fit for the sum's range.
inline int32_t DivideByMagic(int32_t sum, int64_t magic, int shift) {
  const int64_t product = static_cast<int64_t>(sum) * magic;
  return static_cast<int32_t>((product >> shift) + (sum < 0 ? 1 : 0));
}

// Division of a voice's sum by the sample's cycle count h, truncated toward
// zero exactly as sum / h, by a multiplication and a shift: the mixer divides
// every voice by the same h (nearly always 40 or 41), so the constants are
// found once per h. With 2^l >= h, p = 31 + l and m = floor(2^p / h) + 1,
// floor(x * m / 2^p) = floor(x / h) for 0 <= x < 2^31 (Granlund and
// Montgomery), and for a negative sum the floor of the product lies just
// below the quotient, so adding one truncates toward zero.
struct SampleDivider {
  int32_t divisor = 1;
  int64_t magic = (int64_t{1} << 31) + 1;
  int shift = 31;

  constexpr SampleDivider() = default;
  constexpr explicit SampleDivider(int32_t h) { Set(h); }

  constexpr void Set(int32_t h) {
    divisor = h < 1 ? 1 : h;
    int l = 0;
    while ((int64_t{1} << l) < divisor) ++l;
    shift = 31 + l;
    magic = (int64_t{1} << shift) / divisor + 1;
  }

  int32_t Divide(int32_t sum) const {
    if (sum == INT32_MIN) return sum / divisor;  // the one sum beyond the proof's range
    return DivideOther(sum);
  }
  // As Divide, for any sum but INT32_MIN.
  int32_t DivideOther(int32_t sum) const { return DivideByMagic(sum, magic, shift); }
};

// Dividers for the cycle counts a sample normally spans, built at compile
// time; longer samples (held back while the buffer is full) compute theirs.
// Entry 0 divides by 1, as a count below 1 does.
inline constexpr int kTabledDivisors = 256;
inline constexpr auto kSampleDividers = [] {
  std::array<SampleDivider, kTabledDivisors + 1> table{};
  for (int h = 0; h <= kTabledDivisors; ++h) table[h].Set(h);
  return table;
}();
inline SampleDivider lastSampleDivider;

inline const SampleDivider& DividerFor(int32_t h) {
  // A negative count goes the long way, to a divider by 1.
  if (static_cast<uint32_t>(h) <= static_cast<uint32_t>(kTabledDivisors)) {
    return kSampleDividers[h];
  }
  if (lastSampleDivider.divisor != h) lastSampleDivider.Set(h);
  return lastSampleDivider;
}

// Division of a sum below 2^24 in magnitude by a count h below 512, with one
// shift for every h, so that the shift is no register's. With
// m = floor(2^36 / h) + 1 the error e = m * h - 2^36 is at most h, and
// x * e / 2^36 < 1/8, so floor(x * m / 2^36) = floor(x / h) for such x >= 0;
// a negative sum takes one as above.
inline constexpr int kShortCounts = 512;
inline constexpr auto kShortDivisionMagic = [] {
  std::array<int64_t, kShortCounts> table{};
  for (int h = 0; h < kShortCounts; ++h) table[h] = (int64_t{1} << 36) / (h < 1 ? 1 : h) + 1;
  return table;
}();

inline int32_t DivideShort(int32_t sum, uint32_t h) {
  return DivideByMagic(sum, kShortDivisionMagic[h % kShortCounts], 36);
}

}  // namespace brimtone
