#pragma once

#include <cstdint>

#include "sound/vrc7/vrc7_tables.h"

// The phase generator and the output of one operator: a sine looked up in
// the log domain, every attenuation added there, one exponential at the end.
namespace brimtone::vrc7 {

inline constexpr uint32_t kPhaseMask = (1u << 19) - 1;
inline constexpr uint32_t kMaxLevel = 127;
// At this envelope level and below the operator sounds nothing.
inline constexpr uint8_t kSilentLevel = 124;

// The vibrato's offset to twice the F-number: eight steps of 1024 samples,
// by the F-number's top three bits.
inline int VibratoOffset(uint16_t fnum, uint32_t counter) {
  const int r = fnum >> 6;
  switch ((counter >> 10) & 7) {
    case 1:
    case 3:
      return r >> 1;
    case 2:
      return r;
    case 5:
    case 7:
      return -(r >> 1);
    case 6:
      return -r;
    default:
      return 0;
  }
}

// The phase added per sample; pm is the vibrato's offset, if the operator
// takes vibrato.
inline uint32_t PhaseStep(uint16_t fnum, uint8_t block, uint8_t multiplier, int pm) {
  const auto base = static_cast<uint32_t>(2 * fnum + pm);
  return ((base * kMultiplierTimesTwo[multiplier]) << block) >> 2;
}

// Extra attenuation for high notes, in envelope units: 1.5, 3 or 6 dB per
// octave for key-scale levels 1-3.
inline uint32_t KeyScaleLevel(uint16_t fnum, uint8_t block, uint8_t ksl) {
  const int v = kKeyScaleBase[fnum >> 5] - 16 * (7 - block);
  return ksl == 0 || v <= 0 ? 0 : static_cast<uint32_t>(v) >> (3 - ksl);
}

// Sine at a ten-bit phase x, attenuated by att envelope units (at most
// 127): magnitude and sign.
struct Wave {
  int32_t magnitude;
  bool negative;
};
inline Wave SineLookup(uint32_t x, bool halfSine, uint32_t att) {
  const uint16_t log = kWaveLog[halfSine ? 1 : 0][x];
  return {kExpValue[(log & 0x0FFFu) + 16 * att], (log & kNegative) != 0};
}

// The value the feedback and modulation paths see: a negative is the ones'
// complement, so minus zero is -1.
inline int32_t SignedValue(const Wave& w) { return w.negative ? -w.magnitude - 1 : w.magnitude; }

}  // namespace brimtone::vrc7
