#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/vrc7/vrc7_chip.h"
#include "sound/vrc7/vrc7_tables.h"

// The envelope generator of one operator, moved on by one chip sample.
namespace brimtone::vrc7 {

// What an operator's envelope reads of its patch and channel.
struct EnvelopeSettings {
  uint8_t attack;   // AR, 0-15
  uint8_t decay;    // DR
  uint8_t sustain;  // SL: decay ends at level 8 * SL
  uint8_t release;  // the rate a released note falls at (RR, 5 or 7)
  uint8_t hold;     // envelope type: 1 holds the sustain level, 0 keeps falling at RR
  uint8_t rr;       // RR, for a percussive note's sustain
  uint8_t scale;    // Rks, added to every rate
};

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

// One sample of the envelope. The state ends where the chip leaves it; the
// damp's end resets the operator's phase, as a new note starts there.
inline void StepEnvelope(Vrc7Operator& op, const EnvelopeSettings& s, uint32_t counter) {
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
      op.level = static_cast<uint8_t>(op.level + FallingStep(EffectiveRate(12, s.scale), counter));
      break;
    case Vrc7EnvelopeState::kAttack:
      // AR 15 acts only at the damp's end: set during an attack, it stalls.
      if (s.attack == 0 || s.attack == 15) return;
      op.level = AttackStep(op.level, EffectiveRate(s.attack, s.scale), counter);
      if (op.level == 0) op.state = Vrc7EnvelopeState::kDecay;
      return;
    case Vrc7EnvelopeState::kDecay:
      if ((op.level >> 3) == s.sustain) {
        op.state = Vrc7EnvelopeState::kSustain;
        return;
      }
      op.level =
          static_cast<uint8_t>(op.level + FallingStep(EffectiveRate(s.decay, s.scale), counter));
      break;
    case Vrc7EnvelopeState::kSustain:
      if (s.hold != 0) return;
      op.level =
          static_cast<uint8_t>(op.level + FallingStep(EffectiveRate(s.rr, s.scale), counter));
      break;
    case Vrc7EnvelopeState::kRelease:
      op.level =
          static_cast<uint8_t>(op.level + FallingStep(EffectiveRate(s.release, s.scale), counter));
      break;
  }
  if (op.level > 127) op.level = 127;
}

}  // namespace brimtone::vrc7
