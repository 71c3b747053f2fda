#pragma once

#include <cstdint>

#include "sound/apu/voices.h"

// The frame sequencer's clocks of each voice, inline: the segment renderer
// applies them voice by voice, and asks before each step whether it may
// change what the voice sounds. A step gives quarter-frame clocks
// (envelopes and the linear counter), half-frame clocks (length counters
// and sweeps) or both; a step back to 0 also raises the frame IRQ.
namespace brimtone {

inline constexpr uint8_t kQuarterFrame = 1;
inline constexpr uint8_t kHalfFrame = 2;
inline constexpr uint8_t kFrameWrapped = 4;

inline void ClockEnvelope(EnvelopeVoice& voice) {
  if (voice.envelopeDivider != 0) {
    --voice.envelopeDivider;
    return;
  }
  voice.envelopeDivider = voice.envelopePeriod;
  if (voice.decayLevel != 0) {
    --voice.decayLevel;
  } else if (voice.envelopeLoop) {
    voice.decayLevel = 15;
  }
  if (voice.envelopeEnabled) voice.volume = voice.decayLevel;
}

inline void ClockLinearCounter(TriangleChannel& triangle) {
  if (triangle.linearPending && !triangle.linearControl) {
    triangle.linearPending = 0;
    triangle.linearCounting = 1;
  }
  if (triangle.linearCounting && triangle.linearCounter != 0) --triangle.linearCounter;
}

inline void ClockSquareFrame(SquareChannel& square, uint8_t clocks) {
  if (clocks & kQuarterFrame) ClockEnvelope(square);
  if (clocks & kHalfFrame) ClockLengthAndSweep(square);
}

inline void ClockTriangleFrame(TriangleChannel& triangle, uint8_t clocks) {
  if (clocks & kQuarterFrame) ClockLinearCounter(triangle);
  if (clocks & kHalfFrame) ClockLengthCounter(triangle.lengthCounter, triangle.lengthEnabled);
}

inline void ClockNoiseFrame(NoiseChannel& noise, uint8_t clocks) {
  if (clocks & kQuarterFrame) ClockEnvelope(noise);
  if (clocks & kHalfFrame) ClockLengthCounter(noise.lengthCounter, noise.lengthEnabled);
}

// Whether an envelope clock gives another volume, or a length clock runs
// the length out.
inline bool EnvelopeChangesVolume(const EnvelopeVoice& voice) {
  if (!voice.envelopeEnabled || voice.envelopeDivider != 0) return false;
  const int decay = voice.decayLevel != 0 ? voice.decayLevel - 1 : (voice.envelopeLoop ? 15 : 0);
  return decay != voice.volume;
}
inline bool LengthRunsOut(const EnvelopeVoice& voice) {
  return voice.lengthEnabled && voice.lengthCounter == 1;
}

// Whether a step's clocks may change what the voice sounds (its level, its
// period or its silence), as it stands; when not, they change nothing its
// rendering reads.
inline bool SquareFrameChangesSound(const SquareChannel& square, uint8_t clocks) {
  // A silent square stays silent: a muted one runs no sweep, and a length
  // at zero stays there.
  if (SquareSilent(square)) return false;
  if ((clocks & kQuarterFrame) && EnvelopeChangesVolume(square)) return true;
  if (!(clocks & kHalfFrame)) return false;
  return LengthRunsOut(square) ||
         (square.sweepEnabled && square.sweepShift != 0 && square.sweepDivider == 0);
}

inline bool TriangleFrameChangesSound(const TriangleChannel& triangle, uint8_t clocks) {
  // The counters only count down: a triangle that stands still keeps
  // standing, and one that runs stops only as a counter reaches zero.
  if (TriangleStandsStill(triangle)) return false;
  const bool counting =
      triangle.linearCounting || (triangle.linearPending && !triangle.linearControl);
  if ((clocks & kQuarterFrame) && counting && triangle.linearCounter == 1) return true;
  return (clocks & kHalfFrame) && triangle.lengthEnabled && triangle.lengthCounter == 1;
}

inline bool NoiseFrameChangesSound(const NoiseChannel& noise, uint8_t clocks) {
  if (noise.lengthCounter == 0) return false;
  if ((clocks & kQuarterFrame) && EnvelopeChangesVolume(noise)) return true;
  return (clocks & kHalfFrame) && LengthRunsOut(noise);
}

void ClockFrame(uint8_t clocks);  // every voice the sequencer clocks
// The engine's sequencer on by one step, raising the frame IRQ as it wraps;
// returns what the step clocks, which the caller applies.
uint8_t AdvanceFrameSequencer();
void FrameSequencerStep();

}  // namespace brimtone
