/*
 * Builds the operator's lookup tables once at static initialization, so that a sample needs only
 * lookups, additions and shifts. A phase becomes a log-sine value, attenuation is added to it, and
 * the exponential table turns the sum back into a magnitude. The tremolo curve is computed on
 * demand instead.
 */
#include "sound/vrc7/vrc7_tables.h"

#include <cmath>

namespace brimtone::vrc7 {

namespace {

// Both tables are defined by their formulas; rounding them in double
// precision gives the chip's ROM contents.
std::array<uint16_t, 256> LogSinTable() {
  std::array<uint16_t, 256> table{};
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 256; ++i) {
    // The half-step offset keeps the sine above 0, whose logarithm is infinite, and makes the
    // mirrored quarters exact.
    const double s = std::sin((i + 0.5) * pi / 512.0);
    table[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
  }
  return table;
}

std::array<uint16_t, 256> ExpTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<uint16_t>(std::lround((std::exp2(i / 256.0) - 1.0) * 1024.0));
  }
  return table;
}

std::array<std::array<uint16_t, 1024>, 2> WaveLogTable() {
  std::array<std::array<uint16_t, 1024>, 2> table{};
  for (int half = 0; half < 2; ++half) {
    for (int x = 0; x < 1024; ++x) {
      // The quarter table, mirrored for the 2nd and 4th quarters.
      int q = x & 255;
      if ((x & 256) != 0) q = 255 - q;
      const bool negative = (x & 512) != 0;
      // The muted half keeps its sign bit: its magnitude comes out as 0, which SignedValue turns
      // into -1.
      const uint16_t log = negative && half != 0 ? 4095 : kLogSin[q];
      table[half][x] = static_cast<uint16_t>(log | (negative ? kNegative : 0));
    }
  }
  return table;
}

std::array<uint16_t, kExpValues> ExpValueTable() {
  std::array<uint16_t, kExpValues> table{};
  for (int a = 0; a < kExpValues; ++a) {
    const int shift = a >> 8;
    // Each 256 log units halve the result: a = 0 gives 4084, a = 256 gives 2042.
    const int mantissa = 2 * kExp[255 - (a & 255)] + 2048;  // 2048 ... 4084
    table[a] = static_cast<uint16_t>(shift >= 12 ? 0 : mantissa >> shift);
  }
  return table;
}

}  // namespace

// Order matters: the last two tables are computed from the first two, and initialization follows
// definition order.
const std::array<uint16_t, 256> kLogSin = LogSinTable();
const std::array<uint16_t, 256> kExp = ExpTable();
const std::array<std::array<uint16_t, 1024>, 2> kWaveLog = WaveLogTable();
const std::array<uint16_t, kExpValues> kExpValue = ExpValueTable();

uint8_t TremoloRaw(int position) {
  if (position < 7) return 0;
  position -= 7;
  if (position < 100) return static_cast<uint8_t>(1 + position / 4);  // 1 ... 25
  position -= 100;
  if (position < 3) return 26;
  position -= 3;
  // Position 209 arrives here as 99 and gives 1, then the wrap to position 0 gives 0.
  return static_cast<uint8_t>(25 - position / 4);  // 25 ... 1
}

}  // namespace brimtone::vrc7
