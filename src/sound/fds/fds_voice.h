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
// Within a cycle the wave accumulator adds the pitch first, then the
// modulation unit steps and the envelopes tick; what they change takes
// effect from the next cycle. (The chip itself appears to update in groups
// of 16 cycles, with the same average; the order within a cycle is not
// documented and a cycle's lag is inaudible.) As every event is taken at its
// own cycle, a run split anywhere gives what one run gives.
namespace brimtone {

// The volume envelope ($4080) or the modulation envelope ($4084).
struct FdsEnvelope {
  uint8_t speed;  // 6 bits; also the gain a disabled envelope holds
  uint8_t up;     // direction: nonzero counts up
  uint8_t off;    // nonzero: the envelope does not run
  uint8_t gain;   // 0..63; only a direct write goes above 32
  int32_t timer;  // cycles to the next tick (counted 4 a cycle while the wave is halted)
};

inline constexpr int kFdsWaveSteps = 64;
inline constexpr int kFdsVolumes = 33;  // the output volume is the gain clamped to 32
inline constexpr int kFdsMasters = 4;
// Levels by (master x 33 + output volume) x 64 + wave sample.
inline constexpr int kFdsLevels = kFdsMasters * kFdsVolumes * kFdsWaveSteps;

struct FdsVoice {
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
// move it (7-bit, wrapping).
inline int8_t ApplyModEntry(int8_t counter, uint8_t entry) {
  static constexpr int8_t kMove[8] = {0, 1, 2, 4, 0, -4, -2, -1};
  if (entry == 4) return 0;
  return static_cast<int8_t>(((counter + kMove[entry & 7] + 64) & 127) - 64);
}

// Cycles between two envelope ticks at speed v with master speed s.
inline int32_t FdsEnvelopePeriod(uint8_t v, uint8_t s) { return 8 * (v + 1) * (s + 1); }

inline void UpdatePitch(FdsVoice& fds) {
  fds.pitch = BentPitch(fds.wavePitch, fds.modCounter, fds.sweep.gain);
}

// The output volume follows the gain while the wave stands at position 0.
inline void LatchVolume(FdsVoice& fds) {
  if (fds.wavePos == 0) fds.outVolume = std::min<uint8_t>(fds.volume.gain, 32);
}

inline uint8_t SoundingSample(const FdsVoice& fds) {
  return fds.writeEnable ? fds.heldSample : fds.wave[fds.wavePos];
}

inline int FdsLevelIndex(const FdsVoice& fds) {
  return (fds.master * kFdsVolumes + fds.outVolume) * kFdsWaveSteps + SoundingSample(fds);
}

inline bool EnvelopeRuns(const FdsVoice& fds, const FdsEnvelope& envelope) {
  return envelope.off == 0 && fds.envelopeHalt == 0;
}
inline bool ModRuns(const FdsVoice& fds) { return fds.modHalt == 0 && fds.waveHalt == 0; }

namespace fds_detail {

inline constexpr uint32_t kNever = UINT32_MAX;

// Cycles until a 16-bit accumulator at acc passes $FFFF adding rate a cycle.
inline uint32_t CyclesToOverflow(uint16_t acc, uint32_t rate) {
  return rate == 0 ? kNever : (0x10000u - acc + rate - 1) / rate;
}

// The envelopes tick four times as fast while the wave is halted.
inline int32_t EnvelopeRate(const FdsVoice& fds) { return fds.waveHalt ? 4 : 1; }

inline uint32_t CyclesToTick(const FdsVoice& fds, const FdsEnvelope& envelope) {
  if (!EnvelopeRuns(fds, envelope)) return kNever;
  const int32_t rate = EnvelopeRate(fds);
  return envelope.timer <= 0 ? 1u : static_cast<uint32_t>((envelope.timer + rate - 1) / rate);
}

// Cycles to the next event of any unit, at least 1.
inline uint32_t CyclesToEvent(const FdsVoice& fds) {
  uint32_t next = kNever;
  if (!fds.waveHalt) next = CyclesToOverflow(fds.waveAcc, fds.pitch);
  if (ModRuns(fds))
    next = std::min(next, fds.modForce ? 1u : CyclesToOverflow(fds.modAcc, fds.modFreq));
  next = std::min(next, CyclesToTick(fds, fds.volume));
  return std::min(next, CyclesToTick(fds, fds.sweep));
}

// Returns whether the envelope ticked at the end of the d cycles.
inline bool RunEnvelope(FdsVoice& fds, FdsEnvelope& envelope, uint32_t d) {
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
inline void Advance(FdsVoice& fds, uint32_t d) {
  if (!fds.waveHalt && fds.pitch != 0) {
    const uint32_t sum = fds.waveAcc + fds.pitch * d;
    fds.waveAcc = static_cast<uint16_t>(sum);
    if (sum > 0xFFFF) {
      fds.wavePos = static_cast<uint8_t>((fds.wavePos + 1) & 63);
      LatchVolume(fds);
    }
  }
  bool bend = false;
  if (ModRuns(fds)) {
    const uint32_t sum = fds.modAcc + fds.modFreq * d;
    fds.modAcc = static_cast<uint16_t>(sum);
    if (sum > 0xFFFF || fds.modForce) {
      fds.modCounter = ApplyModEntry(fds.modCounter, fds.modTable[fds.modPos >> 1]);
      fds.modPos = static_cast<uint8_t>((fds.modPos + 1) & 63);
      bend = true;
    }
  }
  if (RunEnvelope(fds, fds.volume, d)) LatchVolume(fds);
  bend |= RunEnvelope(fds, fds.sweep, d);
  if (bend) UpdatePitch(fds);
}

}  // namespace fds_detail

// The voice over the next n cycles, in stretches of one level.
template <typename Sink>
void RunFds(FdsVoice& fds, uint32_t cycles, Sink& sink) {
  HoldStretches(sink, cycles, [&](int32_t& left, int32_t& right, uint32_t limit) {
    const int index = FdsLevelIndex(fds);
    left = fds.tableLeft[index];
    right = fds.tableRight[index];
    uint32_t held = 0;
    for (;;) {
      const uint32_t d = std::min(fds_detail::CyclesToEvent(fds), limit - held);
      fds_detail::Advance(fds, d);
      held += d;
      if (held == limit) return held;
      const int now = FdsLevelIndex(fds);
      if (now != index && (fds.tableLeft[now] != left || fds.tableRight[now] != right)) {
        return held;
      }
    }
  });
}

}  // namespace brimtone
