#include <cmath>

#include "sound/expansion_voices.h"
#include "sound/mixer.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/voices.h"

namespace brimtone {

namespace {

// The most cycles the sums may hold without a written sample. Table levels
// are at most 32767 in magnitude, so 65536 cycles of them still fit a signed
// 32-bit sum; beyond that, held-back history is dropped rather than allowed
// to overflow.
constexpr int32_t kMaxHeldCycles = 65536;

// The span ends at the next frame-sequencer step or output sample, whichever
// comes first, and never goes past the target or the overflow limit.
uint32_t SpanLength(uint32_t remaining) {
  const float next =
      sound.frameCountdown < sound.sampleCountdown ? sound.frameCountdown : sound.sampleCountdown;
  uint32_t limit = static_cast<uint32_t>(kMaxHeldCycles - sound.cyclesInSample);
  if (remaining < limit) limit = remaining;
  const double cycles = std::ceil(static_cast<double>(next));
  if (!(cycles < static_cast<double>(limit))) return limit;
  // A sample period below one cycle still moves time forward.
  if (cycles < 1.0) return 1;
  return static_cast<uint32_t>(cycles);
}

void RenderExpansion(uint32_t n) {
  switch (sound.expansionChip) {
    case kChipVrc6:
      RenderVrc6(n);
      break;
    case kChipMmc5:
      RenderSquare(sound.mmc5Square1, n);
      RenderSquare(sound.mmc5Square2, n);
      RenderMmc5Pcm(sound.mmc5Pcm, n);
      break;
    case kChipN163:
      RenderN163(n);
      break;
    default:
      break;
  }
}

}  // namespace

int SoundRenderTo(uint32_t cycle) {
  uint32_t remaining = cycle - sound.currentCycle;
  if (remaining == 0) return 0;
  // Without a sample clock, or asked to go backwards, nothing can be rendered:
  // only the position follows the caller.
  if (!(sound.cyclesPerSample > 0.0f) || static_cast<int32_t>(remaining) < 0) {
    sound.currentCycle = cycle;
    return 0;
  }
  sound.currentCycle = cycle;
  int stall = 0;
  for (;;) {
    const uint32_t n = SpanLength(remaining);
    RenderSquare(sound.square1, n);
    RenderSquare(sound.square2, n);
    RenderTriangle(sound.triangle, n);
    RenderNoise(sound.noise, n);
    // The cycles the DMC's fetches take from the CPU are rendered as well.
    const uint32_t fetches = RenderDmc(sound.dmc, n);
    if (fetches != 0) {
      stall += static_cast<int>(fetches);
      sound.currentCycle += fetches;
      remaining += fetches;
    }
    sound.cyclesInSample += static_cast<int32_t>(n);
    RenderExpansion(n);

    sound.frameCountdown -= static_cast<float>(n);
    if (sound.frameCountdown <= 0.0f) {
      sound.frameCountdown += sound.frameStepCycles;
      FrameSequencerStep();
    }
    sound.sampleCountdown -= static_cast<float>(n);
    if (sound.sampleCountdown <= 0.0f) {
      sound.sampleCountdown += sound.cyclesPerSample;
      // A sample that does not fit is held back: the sums keep running.
      if (sound.bytesWritten + sound.bytesPerFrame <= sound.bufferCapacity) MixAndWriteSample();
    }
    if (sound.cyclesInSample >= kMaxHeldCycles) DiscardHeldSamples();

    remaining -= n;
    if (remaining == 0) return stall;
  }
}

}  // namespace brimtone
