#include "sound/voices.h"

namespace brimtone {

void QuarterFrameClock() {
  ClockEnvelope(sound.square1);
  ClockEnvelope(sound.square2);
  ClockLinearCounter(sound.triangle);
  ClockEnvelope(sound.noise);
  if (sound.expansionChip == kChipMmc5) {
    ClockEnvelope(sound.mmc5Square1);
    ClockEnvelope(sound.mmc5Square2);
  }
}

void HalfFrameClock() {
  ClockLengthAndSweep(sound.square1);
  ClockLengthAndSweep(sound.square2);
  ClockLengthCounter(sound.triangle.lengthCounter, sound.triangle.lengthEnabled);
  ClockLengthCounter(sound.noise.lengthCounter, sound.noise.lengthEnabled);
  if (sound.expansionChip == kChipMmc5) {
    ClockLengthAndSweep(sound.mmc5Square1);
    ClockLengthAndSweep(sound.mmc5Square2);
  }
}

// Four-step mode (length 3) runs steps 1, 2, 3, 0; five-step mode (length 4)
// runs 1, 2, 3, 4, 0, where step 4 clocks nothing.
void FrameSequencerStep() {
  if (sound.sequencerStep >= sound.sequencerLength) {
    sound.sequencerStep = 0;
    sound.frameIrqFlag = sound.frameIrqEnabled;
    QuarterFrameClock();
    return;
  }
  ++sound.sequencerStep;
  if (sound.sequencerStep < 4) {
    QuarterFrameClock();
    if (sound.sequencerStep & 1) HalfFrameClock();
  }
}

}  // namespace brimtone
