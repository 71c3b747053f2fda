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

}  // namespace

const std::array<uint16_t, 256> kLogSin = LogSinTable();
const std::array<uint16_t, 256> kExp = ExpTable();

uint8_t TremoloRaw(int position) {
  if (position < 7) return 0;
  position -= 7;
  if (position < 100) return static_cast<uint8_t>(1 + position / 4);  // 1 ... 25
  position -= 100;
  if (position < 3) return 26;
  position -= 3;
  return static_cast<uint8_t>(25 - position / 4);  // 25 ... 1
}

}  // namespace brimtone::vrc7
