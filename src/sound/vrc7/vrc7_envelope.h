#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/vrc7/vrc7_chip.h"
#include "sound/vrc7/vrc7_tables.h"

// The envelope generator of one operator, moved on by one chip sample.
// Several of its rules come from one set of measurements of the chip's
// model alone: the damp ending at level 124 with the attack starting from
// there, the phase reset at the damp's end, AR 15 acting only there, the
// attack's bursts of four and its x - x / 2^m - 1 curves, and the fast
// rates' increments. They are followed as measured; the modulator is taken
// through the damp like the carrier, which the measurements left open.
namespace brimtone::vrc7 {

// A rate register's value (0-15) with the key scale added; 0 stays 0, no
// change at all.
inline uint8_t EffectiveRate(uint8_t r, uint8_t scale) {
  return r == 0 ? 0 : static_cast<uint8_t>(std::min(63, 4 * r + scale));
}

// How much a falling state adds to the level on this sample.
inline uint8_t FallingStep(uint8_t rate, uint32_t counter) {
  if (rate < 4) return 0;
  if (rate < 52) {
    const uint32_t shift = 13u - rate / 4u;
    if ((counter & ((1u << shift) - 1)) != 0) return 0;
    return kStepPattern[rate & 3][(counter >> shift) & 7];
  }
  if (rate < 60) return kFastIncrements[rate - 52][counter & 15];
  return 2;
}

// x - x / 2^m - 1, held at 0: the attack's curve.
inline uint8_t AttackCurve(uint8_t level, int m) {
  const int next = level - (level >> m) - 1;
  return static_cast<uint8_t>(next < 0 ? 0 : next);
}

// The attack's level after this sample, at an effective rate of 1-63.
inline uint8_t AttackStep(uint8_t level, uint8_t rate, uint32_t counter) {
  if (rate < 48) {
    // Updates come in bursts of four samples: the counter's two lowest
    // bits take no part in the test.
    const uint32_t shift = 13u - rate / 4u;
    if ((counter & ((1u << shift) - 1) & ~3u) != 0) return level;
    if (kStepPattern[rate & 3][(counter >> shift) & 7] == 0) return level;
    return AttackCurve(level, 4);
  }
  if (rate < 60) {
    int m = 16 - rate / 4;
    if (kStepPattern[rate & 3][(counter >> 1) & 6] != 0) --m;
    return AttackCurve(level, m);
  }
  // Rates 60-63 (AR 14 with a large key scale) are not among the measured
  // ones; the next rate up, AR 15, is instant, so these are taken as
  // instant too.
  return 0;
}

inline void Fall(Vrc7Operator& op, uint8_t rate, uint32_t counter) {
  const int level = op.level + FallingStep(rate, counter);
  op.level = static_cast<uint8_t>(level > 127 ? 127 : level);
}

// One sample of the envelope. The damp's end resets the operator's phase,
// as a new note starts there.
[[gnu::always_inline]] inline void StepEnvelope(Vrc7Operator& op, const Vrc7OperatorSettings& s,
                                                uint32_t counter) {
  switch (op.state) {
    case Vrc7EnvelopeState::kDamp:
      if (op.level >= 124) {
        op.phase = 0;
        if (s.attack == 15) {
          op.level = 0;
          op.state = Vrc7EnvelopeState::kDecay;
        } else {
          op.state = Vrc7EnvelopeState::kAttack;
        }
        return;
      }
      Fall(op, s.dampRate, counter);
      return;
    case Vrc7EnvelopeState::kAttack:
      // AR 15 acts only at the damp's end: set during an attack, it stalls.
      if (s.attack == 0 || s.attack == 15) return;
      op.level = AttackStep(op.level, s.attackRate, counter);
      if (op.level == 0) op.state = Vrc7EnvelopeState::kDecay;
      return;
    case Vrc7EnvelopeState::kDecay:
      if ((op.level >> 3) == s.sustainLevel) {
        op.state = Vrc7EnvelopeState::kSustain;
        return;
      }
      Fall(op, s.decayRate, counter);
      return;
    case Vrc7EnvelopeState::kSustain:
      Fall(op, s.sustainRate, counter);
      return;
    case Vrc7EnvelopeState::kRelease:
      Fall(op, s.releaseRate, counter);
      return;
  }
}

}  // namespace brimtone::vrc7
