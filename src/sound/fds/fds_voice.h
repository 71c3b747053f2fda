#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/render/level_sink.h"

// The FDS (2C33) wavetable voice: a 64-step, 6-bit wave read at a pitch that
// the modulation unit bends, through a volume envelope and a master volume.
//
// The chip is modelled one CPU cycle at a time, but run from event to event:
// between a wave step, a modulation step and an envelope tick nothing
// changes, so a run adds the accumulators over the whole stretch at once.
// The cycles to each unit's next step are kept beside its accumulator, so
// that finding the next event takes no division; they are worked out afresh
// from the accumulator whenever the unit's rate changes.
// Within a cycle the wave accumulator adds the pitch first, then the
// modulation unit steps and the envelopes tick; what they change takes
// effect from the next cycle. (The chip itself appears to update in groups
// of 16 cycles, with the same average; the order within a cycle is not
// documented and a cycle's lag is inaudible.) As every event is taken at its
// own cycle, a run split anywhere gives what one run gives.
namespace brimtone {

// The volume envelope ($4080) or the modulation envelope ($4084).
struct FdsEnvelope {
  uint8_t speed;       // 6 bits; also the gain a disabled envelope holds
  uint8_t up;          // direction: nonzero counts up
  uint8_t off = 0x80;  // nonzero: the envelope does not run
  uint8_t gain;        // 0..63; only a direct write goes above 32
  int32_t timer;       // cycles to the next tick (counted 4 a cycle while the wave is halted)
};

inline constexpr int kFdsWaveSteps = 64;
inline constexpr int kFdsVolumes = 33;  // the output volume is the gain clamped to 32
inline constexpr int kFdsMasters = 4;
// Levels by (master x 33 + output volume) x 64 + wave sample.
inline constexpr int kFdsLevels = kFdsMasters * kFdsVolumes * kFdsWaveSteps;

// Everything of the chip that moves as it runs: a run steps a copy of it in
// locals, out of reach of what the sink stores. Until its first reset the
// chip stands still.
struct FdsUnits {
  uint8_t wave[kFdsWaveSteps];  // 6-bit samples, $4040-$407F
  uint8_t modTable[32];         // 3-bit entries, each used on two steps
  uint16_t wavePitch;           // 12 bits, $4082/$4083
  uint16_t pitch;               // the wave pitch bent by the modulation unit
  uint16_t waveAcc;
  uint8_t wavePos;       // 0..63
  uint8_t waveHalt;      // $4083.7: wave held at position 0, modulation stopped
  uint8_t envelopeHalt;  // $4083.6: neither envelope runs
  uint16_t modFreq;      // 12 bits, $4086/$4087
  uint16_t modAcc;
  uint8_t modPos;       // 0..63
  int8_t modCounter;    // -64..63, $4085
  uint8_t modHalt;      // $4087.7: table stopped, $4088 writable
  uint8_t modForce;     // $4087.6: a step every cycle
  FdsEnvelope volume;   // $4080
  FdsEnvelope sweep;    // $4084: the modulation gain
  uint8_t masterSpeed;  // $408A
  uint8_t master;       // $4089 bits 1-0
  uint8_t writeEnable;  // $4089.7: wave RAM writable, output held
  uint8_t heldSample;   // the sample the output holds while the wave RAM is writable
  uint8_t outVolume;    // the volume gain (up to 32) as latched at wave position 0
  // Cycles to the next wave step and modulation step (UINT32_MAX: none
  // comes), and 65536 divided by each rate, quotient and remainder.
  uint32_t waveLeft = UINT32_MAX;
  uint32_t modLeft = UINT32_MAX;
  uint32_t pitchSteps, modSteps;
  uint16_t pitchRest, modRest;
};

struct FdsVoice : FdsUnits {
  int16_t tableLeft[kFdsLevels];
  int16_t tableRight[kFdsLevels];
  int32_t sumLeft;
  int32_t sumRight;
};

// The engine's one FDS.
extern FdsVoice fdsVoice;

// The wave pitch bent by the modulation counter c (-64..63) at gain g
// (0..63): the chip's multiply with its odd rounding and its wrap.
inline uint16_t BentPitch(uint16_t p, int c, int g) {
  int t = c * g;
  const int remainder = t & 15;
  t >>= 4;
  if (remainder != 0 && (t & 0x80) == 0) t += c >= 0 ? 2 : -1;
  if (t >= 192) {
    t -= 256;
  } else if (t < -64) {
    t += 256;
  }
  int u = p * t;
  const int fraction = u & 63;
  u >>= 6;
  if (fraction >= 32) ++u;
  return static_cast<uint16_t>(p + u);
}

// The counter after one modulation table entry: 4 clears it, the others
// move it (7-bit, wrapping). The moves have a single documentary source.
inline int8_t ApplyModEntry(int8_t counter, uint8_t entry) {
  static constexpr int8_t kMove[8] = {0, 1, 2, 4, 0, -4, -2, -1};
  if (entry == 4) return 0;
  return static_cast<int8_t>(((counter + kMove[entry & 7] + 64) & 127) - 64);
}

// Cycles between two envelope ticks at speed v with master speed s. Two
// descriptions differ: 8 (v + 1) s, with s = 0 stopping the envelopes, and
// 8 (v + 1) (s + 1) from the later hardware test, taken here, with s = 0
// the fastest. At the BIOS's $E8 they differ by 0.4%.
inline int32_t FdsEnvelopePeriod(uint8_t v, uint8_t s) { return 8 * (v + 1) * (s + 1); }

// The output volume follows the gain while the wave stands at position 0.
inline void LatchVolume(FdsUnits& fds) {
  if (fds.wavePos == 0) fds.outVolume = std::min<uint8_t>(fds.volume.gain, 32);
}

inline uint8_t SoundingSample(const FdsUnits& fds) {
  return fds.writeEnable ? fds.heldSample : fds.wave[fds.wavePos];
}

inline int FdsLevelIndex(const FdsUnits& fds) {
  return (fds.master * kFdsVolumes + fds.outVolume) * kFdsWaveSteps + SoundingSample(fds);
}

inline bool EnvelopeRuns(const FdsUnits& fds, const FdsEnvelope& envelope) {
  return envelope.off == 0 && fds.envelopeHalt == 0;
}
inline bool ModRuns(const FdsUnits& fds) { return fds.modHalt == 0 && fds.waveHalt == 0; }

namespace fds_detail {

inline constexpr uint32_t kNever = UINT32_MAX;

// Cycles until a 16-bit accumulator at acc passes $FFFF adding rate a cycle.
inline uint32_t CyclesToOverflow(uint16_t acc, uint32_t rate) {
  return rate == 0 ? kNever : (0x10000u - acc + rate - 1) / rate;
}

// The same just after an overflow, when acc is below the rate: 65536 =
// steps x rate + rest, so the count is steps, one more while acc < rest.
inline uint32_t CyclesToNextOverflow(uint16_t acc, uint32_t steps, uint16_t rest) {
  return steps + (acc < rest ? 1u : 0u);
}

inline void Divide(uint32_t rate, uint32_t& steps, uint16_t& rest) {
  steps = rate == 0 ? 0 : 0x10000u / rate;
  rest = static_cast<uint16_t>(rate == 0 ? 0u : 0x10000u % rate);
}

}  // namespace fds_detail

// After a change of the wave's rate, or of whether it runs.
inline void RetimeWave(FdsUnits& fds) {
  const bool runs = !fds.waveHalt && fds.pitch != 0;
  fds.waveLeft = runs ? fds_detail::CyclesToOverflow(fds.waveAcc, fds.pitch) : fds_detail::kNever;
  fds_detail::Divide(fds.pitch, fds.pitchSteps, fds.pitchRest);
}

// After a change of the modulation's rate, or of whether it runs.
inline void RetimeMod(FdsUnits& fds) {
  if (!ModRuns(fds)) {
    fds.modLeft = fds_detail::kNever;
  } else {
    fds.modLeft = fds.modForce ? 1u : fds_detail::CyclesToOverflow(fds.modAcc, fds.modFreq);
  }
  fds_detail::Divide(fds.modFreq, fds.modSteps, fds.modRest);
}

// The bend follows the counter, the modulation gain and the wave pitch.
inline void UpdatePitch(FdsUnits& fds) {
  const uint16_t pitch = BentPitch(fds.wavePitch, fds.modCounter, fds.sweep.gain);
  if (pitch == fds.pitch) return;
  fds.pitch = pitch;
  RetimeWave(fds);
}

namespace fds_detail {

// The envelopes tick four times as fast while the wave is halted, as a
// hardware test found; an older description has them stop instead. Only a
// tune that halts the wave under a running envelope hears the difference.
inline int32_t EnvelopeRate(const FdsUnits& fds) { return fds.waveHalt ? 4 : 1; }

// A running envelope's timer is above zero between ticks.
inline uint32_t CyclesToTick(const FdsUnits& fds, const FdsEnvelope& envelope) {
  if (!EnvelopeRuns(fds, envelope)) return kNever;
  const auto timer = static_cast<uint32_t>(envelope.timer);
  return fds.waveHalt ? (timer + 3) >> 2 : timer;
}

// Cycles to the next event of any unit, at least 1.
[[gnu::always_inline]] inline uint32_t CyclesToEvent(const FdsUnits& fds) {
  const uint32_t next = std::min(fds.waveLeft, fds.modLeft);
  if (fds.volume.off != 0 && fds.sweep.off != 0) return next;
  return std::min({next, CyclesToTick(fds, fds.volume), CyclesToTick(fds, fds.sweep)});
}

// Returns whether the envelope ticked at the end of the d cycles.
inline bool RunEnvelope(FdsUnits& fds, FdsEnvelope& envelope, uint32_t d) {
  if (!EnvelopeRuns(fds, envelope)) return false;
  envelope.timer -= EnvelopeRate(fds) * static_cast<int32_t>(d);
  if (envelope.timer > 0) return false;
  envelope.timer += FdsEnvelopePeriod(envelope.speed, fds.masterSpeed);
  if (envelope.up) {
    if (envelope.gain < 32) ++envelope.gain;
  } else if (envelope.gain > 0) {
    --envelope.gain;
  }
  return true;
}

// d cycles, d no more than CyclesToEvent: the accumulators move on, and the
// events due at the last cycle are taken.
[[gnu::always_inline]] inline void Advance(FdsUnits& fds, uint32_t d) {
  if (fds.waveLeft != kNever) {
    fds.waveAcc = static_cast<uint16_t>(fds.waveAcc + fds.pitch * d);
    fds.waveLeft -= d;
    if (fds.waveLeft == 0) {
      fds.wavePos = static_cast<uint8_t>((fds.wavePos + 1) & 63);
      LatchVolume(fds);
      fds.waveLeft = CyclesToNextOverflow(fds.waveAcc, fds.pitchSteps, fds.pitchRest);
    }
  }
  bool bend = false;
  if (fds.modLeft != kNever) {
    fds.modAcc = static_cast<uint16_t>(fds.modAcc + fds.modFreq * d);
    fds.modLeft -= d;
    if (fds.modLeft == 0) {
      fds.modCounter = ApplyModEntry(fds.modCounter, fds.modTable[fds.modPos >> 1]);
      fds.modPos = static_cast<uint8_t>((fds.modPos + 1) & 63);
      fds.modLeft = fds.modForce ? 1u : CyclesToNextOverflow(fds.modAcc, fds.modSteps, fds.modRest);
      bend = true;
    }
  }
  if (fds.volume.off == 0 || fds.sweep.off == 0) [[unlikely]] {
    if (RunEnvelope(fds, fds.volume, d)) LatchVolume(fds);
    bend |= RunEnvelope(fds, fds.sweep, d);
  }
  if (bend) UpdatePitch(fds);
}

}  // namespace fds_detail

// The voice over the next n cycles, in stretches of one level.
template <typename Sink>
void RunFds(FdsVoice& voice, uint32_t cycles, Sink& sink) {
  FdsUnits fds = voice;
  const int16_t* const tableLeft = voice.tableLeft;
  const int16_t* const tableRight = voice.tableRight;
  HoldStretches(sink, cycles, [&](int32_t& left, int32_t& right, uint32_t limit) {
    const int index = FdsLevelIndex(fds);
    left = tableLeft[index];
    right = tableRight[index];
    uint32_t held = 0;
    for (;;) {
      const uint32_t d = std::min(fds_detail::CyclesToEvent(fds), limit - held);
      fds_detail::Advance(fds, d);
      held += d;
      if (held == limit) return held;
      const int now = FdsLevelIndex(fds);
      if (now != index && (tableLeft[now] != left || tableRight[now] != right)) return held;
    }
  });
  static_cast<FdsUnits&>(voice) = fds;
}

}  // namespace brimtone
