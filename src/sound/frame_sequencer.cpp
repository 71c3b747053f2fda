#include "sound/voices.h"

namespace brimtone {

void ClockSquareFrame(SquareChannel& square, uint8_t clocks) {
  if (clocks & kQuarterFrame) ClockEnvelope(square);
  if (clocks & kHalfFrame) ClockLengthAndSweep(square);
}

void ClockTriangleFrame(TriangleChannel& triangle, uint8_t clocks) {
  if (clocks & kQuarterFrame) ClockLinearCounter(triangle);
  if (clocks & kHalfFrame) ClockLengthCounter(triangle.lengthCounter, triangle.lengthEnabled);
}

void ClockNoiseFrame(NoiseChannel& noise, uint8_t clocks) {
  if (clocks & kQuarterFrame) ClockEnvelope(noise);
  if (clocks & kHalfFrame) ClockLengthCounter(noise.lengthCounter, noise.lengthEnabled);
}

namespace {

// Whether an envelope clock gives another volume, or a length clock runs
// the length out.
bool EnvelopeChangesVolume(const EnvelopeVoice& voice) {
  if (!voice.envelopeEnabled || voice.envelopeDivider != 0) return false;
  const int decay = voice.decayLevel != 0 ? voice.decayLevel - 1 : (voice.envelopeLoop ? 15 : 0);
  return decay != voice.volume;
}
bool LengthRunsOut(const EnvelopeVoice& voice) {
  return voice.lengthEnabled && voice.lengthCounter == 1;
}

}  // namespace

bool SquareFrameChangesSound(const SquareChannel& square, uint8_t clocks) {
  // A silent square stays silent: a muted one runs no sweep, and a length
  // at zero stays there.
  if (SquareSilent(square)) return false;
  if ((clocks & kQuarterFrame) && EnvelopeChangesVolume(square)) return true;
  if (!(clocks & kHalfFrame)) return false;
  return LengthRunsOut(square) ||
         (square.sweepEnabled && square.sweepShift != 0 && square.sweepDivider == 0);
}

bool TriangleFrameChangesSound(const TriangleChannel& triangle, uint8_t clocks) {
  // The counters only count down: a triangle that stands still keeps
  // standing, and one that runs stops only as a counter reaches zero.
  if (TriangleStandsStill(triangle)) return false;
  const bool counting =
      triangle.linearCounting || (triangle.linearPending && !triangle.linearControl);
  if ((clocks & kQuarterFrame) && counting && triangle.linearCounter == 1) return true;
  return (clocks & kHalfFrame) && triangle.lengthEnabled && triangle.lengthCounter == 1;
}

bool NoiseFrameChangesSound(const NoiseChannel& noise, uint8_t clocks) {
  if (noise.lengthCounter == 0) return false;
  if ((clocks & kQuarterFrame) && EnvelopeChangesVolume(noise)) return true;
  return (clocks & kHalfFrame) && LengthRunsOut(noise);
}

// Each voice's clocks touch only that voice, so they may come voice by voice.
void ClockFrame(uint8_t clocks) {
  ClockSquareFrame(sound.square1, clocks);
  ClockSquareFrame(sound.square2, clocks);
  ClockTriangleFrame(sound.triangle, clocks);
  ClockNoiseFrame(sound.noise, clocks);
  if (sound.expansionChip == kChipMmc5) {
    ClockSquareFrame(sound.mmc5Square1, clocks);
    ClockSquareFrame(sound.mmc5Square2, clocks);
  }
}

// Four-step mode (length 3) runs steps 1, 2, 3, 0; five-step mode (length 4)
// runs 1, 2, 3, 4, 0, where step 4 clocks nothing.
uint8_t AdvanceSequencer(uint8_t& step, uint8_t length) {
  if (step >= length) {
    step = 0;
    return kQuarterFrame | kFrameWrapped;
  }
  ++step;
  if (step >= 4) return 0;
  return (step & 1) ? kQuarterFrame | kHalfFrame : kQuarterFrame;
}

void FrameSequencerStep() {
  const uint8_t clocks = AdvanceSequencer(sound.sequencerStep, sound.sequencerLength);
  if (clocks & kFrameWrapped) sound.frameIrqFlag = sound.frameIrqEnabled;
  ClockFrame(clocks);
}

}  // namespace brimtone
