#include "sound/apu/frame_clocks.h"

namespace brimtone {

// Each voice's clocks touch only that voice, so they may come voice by voice.
void ClockFrame(uint8_t clocks) {
  ClockSquareFrame(sound.square1, clocks);
  ClockSquareFrame(sound.square2, clocks);
  ClockTriangleFrame(sound.triangle, clocks);
  ClockNoiseFrame(sound.noise, clocks);
  if (sound.chips & kChipMmc5) {
    ClockSquareFrame(sound.mmc5Square1, clocks);
    ClockSquareFrame(sound.mmc5Square2, clocks);
  }
}

namespace {

// Moves a sequencer at step, of the given length, on by one step: what that
// step clocks. Four-step mode (length 3) runs steps 1, 2, 3, 0; five-step
// mode (length 4) runs 1, 2, 3, 4, 0, where step 4 clocks nothing.
uint8_t AdvanceSequencer(uint8_t& step, uint8_t length) {
  if (step >= length) {
    step = 0;
    return kQuarterFrame | kFrameWrapped;
  }
  ++step;
  if (step >= 4) return 0;
  return (step & 1) ? kQuarterFrame | kHalfFrame : kQuarterFrame;
}

}  // namespace

uint8_t AdvanceFrameSequencer() {
  const uint8_t clocks = AdvanceSequencer(sound.sequencerStep, sound.sequencerLength);
  if (clocks & kFrameWrapped) sound.frameIrqFlag = sound.frameIrqEnabled;
  return clocks;
}

void FrameSequencerStep() { ClockFrame(AdvanceFrameSequencer()); }

}  // namespace brimtone
