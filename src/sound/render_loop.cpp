#include <cmath>

#include "sound/expansion_voices.h"
#include "sound/mixer.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/span_block.h"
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

// One span with every voice stepped in turn: for the spans a block cannot
// hold. Returns the DMC's fetches.
uint32_t RenderSpan(uint32_t n) {
  RenderSquare(sound.square1, n);
  RenderSquare(sound.square2, n);
  RenderTriangle(sound.triangle, n);
  RenderNoise(sound.noise, n);
  // The cycles the DMC's fetches take from the CPU are rendered as well.
  const uint32_t fetches = RenderDmc(sound.dmc, n);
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
  return fetches;
}

SpanBlock block;
BlockSums blockSums;

// Lays out the spans ahead for as long as each ends at a sample that fits
// the buffer, or (last) at a frame-sequencer step, within the cycles left:
// such a span is the same whatever the DMC's fetches add to the render and
// is never cut by the held-back limit. Moves the countdowns and
// cyclesInSample on as the spans would.
void PlanBlock(uint32_t remaining) {
  block.count = 0;
  block.frameStep = false;
  float frame = sound.frameCountdown;
  float sample = sound.sampleCountdown;
  int32_t held = sound.cyclesInSample;
  int32_t bytes = sound.bytesWritten;
  while (block.count < kBlockSpans) {
    // The span's length as SpanLength finds it, when nothing cuts it short.
    const float next = frame < sample ? frame : sample;
    const int32_t limit = kMaxHeldCycles - held;
    if (!(next < static_cast<float>(limit))) break;
    // The ceiling, and at least one cycle.
    int32_t cycles = 1;
    if (next > 1.0f) {
      cycles = static_cast<int32_t>(next);
      if (static_cast<float>(cycles) < next) ++cycles;
      if (cycles >= limit) break;
    }
    const auto n = static_cast<uint32_t>(cycles);
    if (n > remaining) break;
    const float frameLeft = frame - static_cast<float>(n);
    const float sampleLeft = sample - static_cast<float>(n);
    const bool frameStep = frameLeft <= 0.0f;
    const bool sampleDue = sampleLeft <= 0.0f;
    if (sampleDue ? bytes + sound.bytesPerFrame > sound.bufferCapacity
                  : !frameStep || held + static_cast<int32_t>(n) >= kMaxHeldCycles) {
      break;
    }
    remaining -= n;
    held += static_cast<int32_t>(n);
    frame = frameStep ? frameLeft + sound.frameStepCycles : frameLeft;
    sample = sampleDue ? sampleLeft + sound.cyclesPerSample : sampleLeft;
    block.length[block.count] = n;
    block.sampleCycles[block.count] = sampleDue ? (held < 1 ? 1 : held) : 0;
    if (sampleDue) {
      held = 0;
      bytes += sound.bytesPerFrame;
    }
    ++block.count;
    if (frameStep) {
      block.frameStep = true;
      break;
    }
  }
  sound.frameCountdown = frame;
  sound.sampleCountdown = sample;
  sound.cyclesInSample = held;
}

// Steps and mixes a planned block. The frame step comes last: it changes
// nothing the block's samples mix. Returns the DMC's fetches.
uint32_t RenderBlock() {
  const uint32_t fetches = StepVoicesOverBlock(block, blockSums);
  WriteSamples(blockSums.sums, block.sampleCycles, blockSums.gainIndex, block.count);
  if (block.frameStep) FrameSequencerStep();
  return fetches;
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
  while (remaining != 0) {
    uint32_t fetches;
    PlanBlock(remaining);
    if (block.count != 0) {
      for (int i = 0; i < block.count; ++i) remaining -= block.length[i];
      fetches = RenderBlock();
    } else {
      const uint32_t n = SpanLength(remaining);
      remaining -= n;
      fetches = RenderSpan(n);
    }
    // The fetches' cycles extend the render.
    stall += static_cast<int>(fetches);
    sound.currentCycle += fetches;
    remaining += fetches;
  }
  return stall;
}

}  // namespace brimtone
