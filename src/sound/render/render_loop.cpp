#include "sound/render/render_loop.h"

#include <algorithm>

#include "sound/apu/dmc_fetches.h"
#include "sound/apu/frame_clocks.h"
#include "sound/apu/voices.h"
#include "sound/chip_set.h"
#include "sound/mixer.h"
#include "sound/pending_writes.h"
#include "sound/render/sample_clock.h"
#include "sound/render/segment_render.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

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
  uint32_t limit = static_cast<uint32_t>(kMaxHeldCycles - sound.cyclesInSample);
  if (remaining < limit) limit = remaining;
  return std::min({CyclesUntil(sound.frameCountdown), CyclesUntil(sound.sampleCountdown), limit});
}

void RenderExpansion(uint32_t n) {
  ForEachChip(sound.chips, [n](const ChipCalls& chip) { chip.render(n); });
}

// One span with every voice stepped in turn: for the spans a segment cannot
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

SampleGrid grid;
SegmentShares shares;
bool segmentEndsInFrameStep;
// The frame steps inside the planned segment, before its end: where each
// falls and what it clocks.
int innerSteps;
uint32_t innerStepAt[kInnerFrameSteps];
uint8_t innerStepClocks[kInnerFrameSteps];

// Lays out the samples ahead for as long as each fits the buffer, within
// the cycles left, through up to kInnerFrameSteps frame-sequencer steps; the
// next one ends the segment. When the DMC's fetches extend the render
// (extends), the last stretch after the samples is left to the span loop,
// which follows the extension, unless it ends in a frame step; otherwise the
// segment runs to the end of the cycles left. A segment is never cut by the
// held-back limit. Moves the countdowns, cyclesInSample and the sequencer on
// as the spans would. Returns whether anything was laid out.
template <typename Clock>
bool PlanSegmentWith(Clock clock, uint32_t remaining, bool extends) {
  // The frame steps within reach, one more than a segment holds at most,
  // and the countdown after each, as the spans would leave it.
  uint32_t stepAt[kInnerFrameSteps + 1];
  float countdownAfter[kInnerFrameSteps + 1];
  int steps = 0;
  for (float countdown = sound.frameCountdown; steps <= kInnerFrameSteps; ++steps) {
    const uint32_t last = steps > 0 ? stepAt[steps - 1] : 0;
    const uint32_t next = CyclesUntil(countdown);
    if (next > remaining - last) break;
    countdown = (countdown - static_cast<float>(next)) + sound.frameStepCycles;
    stepAt[steps] = last + next;
    countdownAfter[steps] = countdown;
  }
  const uint32_t limit = steps > kInnerFrameSteps ? stepAt[kInnerFrameSteps] : remaining;
  int room = kSegmentSamples;
  if (sound.bytesPerFrame > 0) {
    const int32_t fits = (sound.bufferCapacity - sound.bytesWritten) / sound.bytesPerFrame;
    if (fits < room) room = fits < 0 ? 0 : fits;
  }
  int32_t held = sound.cyclesInSample;
  uint32_t pos = 0;
  int count = 0;
  // Cycles from pos to the next close. The first close also covers what was
  // held before the segment; later ones cover only their own cycles.
  uint32_t next = clock.CyclesToClose();
  if (room > 0 && next <= limit && held + static_cast<int64_t>(next) < kMaxHeldCycles) {
    count = clock.LayOut(limit, room, static_cast<uint32_t>(kMaxHeldCycles), grid.close);
    pos = grid.close[count - 1];
    held += static_cast<int32_t>(grid.close[0]);
    grid.firstCycles = held < 1 ? 1 : held;
    held = 0;
    next = clock.CyclesToClose();
  }
  // The stretch after the last close, when no sample closes within it: to
  // the limit, or to the last frame step it can reach.
  auto reaches = [&](uint32_t end) {
    return end > pos && end - pos < next && held + static_cast<int64_t>(end - pos) < kMaxHeldCycles;
  };
  uint32_t end = pos;
  if (!extends && reaches(limit)) {
    end = limit;
  } else {
    for (int s = steps; s-- > 0;) {
      if (reaches(stepAt[s])) {
        end = stepAt[s];
        break;
      }
    }
  }
  if (end == 0) return false;
  clock.Advance(end - pos);
  held += static_cast<int32_t>(end - pos);
  int inner = 0;
  while (inner < steps && stepAt[inner] < end) ++inner;
  const bool frameStep = inner < steps && stepAt[inner] == end;
  grid.count = count;
  clock.SampleBounds(grid.close, count, grid.shortest, grid.longest);
  std::fill(grid.close + count, grid.close + count + kCloseGuards, kNoClose);
  grid.length = end;
  segmentEndsInFrameStep = frameStep;
  if (frameStep) {
    sound.frameCountdown = countdownAfter[inner];
  } else if (inner > 0) {
    sound.frameCountdown = countdownAfter[inner - 1] - static_cast<float>(end - stepAt[inner - 1]);
  } else {
    sound.frameCountdown -= static_cast<float>(end);
  }
  // Nothing reads the sequencer while a segment renders ($4015 and $4017
  // are never held back), so the inner steps move it on at once; what
  // each clocks is applied voice by voice as the segment is stepped.
  innerSteps = inner;
  for (int s = 0; s < inner; ++s) {
    innerStepAt[s] = stepAt[s];
    innerStepClocks[s] = AdvanceFrameSequencer();
  }
  sound.sampleCountdown = clock.Countdown();
  sound.cyclesInSample = held;
  return true;
}

bool PlanSegment(uint32_t remaining, bool extends) {
  static SampleClockUnits units;
  if (units.cyclesPerSample != sound.cyclesPerSample) {
    units = SampleClockUnits::For(sound.cyclesPerSample);
  }
  grid.samplesPerCycle = units.samplesPerCycle;
  FixedSampleClock fixed;
  if (FixedSampleClock::From(sound.sampleCountdown, units, fixed)) {
    return PlanSegmentWith(fixed, remaining, extends);
  }
  return PlanSegmentWith(FloatSampleClock{sound.sampleCountdown, sound.cyclesPerSample}, remaining,
                         extends);
}

// The segment's writes with its inner frame steps among them; the writes
// between two steps, often hundreds a frame, are found and copied at once.
SegmentWrites WithInnerSteps(const SegmentWrites& writes) {
  if (innerSteps == 0) return writes;
  static PendingWrite merged[kPendingWrites + kInnerFrameSteps];
  const PendingWrite* from = writes.at;
  const PendingWrite* const end = writes.at + writes.count;
  PendingWrite* to = merged;
  for (int s = 0; s < innerSteps; ++s) {
    const PendingWrite* const before = std::partition_point(
        from, end, [&](const PendingWrite& w) { return w.cycle - writes.start < innerStepAt[s]; });
    to = std::copy(from, before, to);
    from = before;
    *to++ = {writes.start + innerStepAt[s], 0, innerStepClocks[s], WriteOwner::kFrameStep};
  }
  to = std::copy(from, end, to);
  return {merged, static_cast<int>(to - merged), writes.start};
}

// Steps and mixes a planned segment, applying the writes and frame steps
// inside it. A frame step at its end comes last: it changes nothing the
// segment's samples mix. Returns the DMC's fetches.
uint32_t RenderSegment(const SegmentWrites& writes) {
  const uint32_t fetches = StepVoicesOverSegment(grid, shares, WithInnerSteps(writes));
  WriteSegmentSamples(grid, shares);
  if (segmentEndsInFrameStep) FrameSequencerStep();
  return fetches;
}

// Exactly n cycles, their fetches already counted.
void RenderCycles(uint32_t n) {
  while (n != 0) {
    if (PlanSegment(n, false)) {
      n -= grid.length;
      RenderSegment(SegmentWrites{nullptr, 0, 0});
    } else {
      const uint32_t span = SpanLength(n);
      n -= span;
      RenderSpan(span);
    }
  }
}

// The render loop with every setting as it stands.
int RenderTo(uint32_t cycle) {
  uint32_t remaining = cycle - sound.currentCycle;
  if (remaining == 0) return 0;
  // Without a sample clock, or asked to go backwards, nothing can be rendered:
  // only the position follows the caller.
  if (!(sound.cyclesPerSample > 0.0f) || static_cast<int32_t>(remaining) < 0) {
    sound.currentCycle = cycle;
    return 0;
  }
  sound.currentCycle = cycle;
  if (sound.dmc.active && !renderSpanBySpan) {
    if (const uint32_t length = KnownRenderLength(remaining, 0); length != 0) {
      RenderCycles(length);
      sound.currentCycle += length - remaining;
      return static_cast<int>(length - remaining);
    }
  }
  int stall = 0;
  while (remaining != 0) {
    uint32_t fetches;
    if (!renderSpanBySpan && PlanSegment(remaining, sound.dmc.active != 0)) {
      remaining -= grid.length;
      fetches = RenderSegment(SegmentWrites{nullptr, 0, 0});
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

// The render loop over held-back writes, each applied at its cycle, the
// last at or before the target. No held-back write can start the DMC, and
// the stalls of the fetches up to each write were returned as it was held
// back, so the render takes no more cycles from the CPU up to the last.
void RenderWithPending(uint32_t cycle) {
  const PendingWrite* const writes = sound.pendingWrites;
  const int count = sound.pendingCount;
  int applied = 0;
  for (;;) {
    for (; applied < count && writes[applied].cycle == sound.currentCycle; ++applied) {
      ApplyWrite(writes[applied].address, writes[applied].value);
    }
    const uint32_t remaining = cycle - sound.currentCycle;
    if (remaining == 0) break;
    if (PlanSegment(remaining, false)) {
      const uint32_t start = sound.currentCycle;
      int inside = applied;
      while (inside < count && writes[inside].cycle - start < grid.length) ++inside;
      RenderSegment(SegmentWrites{writes + applied, inside - applied, start});
      applied = inside;
      sound.currentCycle = start + grid.length;
    } else {
      // Span by span up to the next write.
      uint32_t n = SpanLength(remaining);
      if (applied < count && writes[applied].cycle - sound.currentCycle < n) {
        n = writes[applied].cycle - sound.currentCycle;
      }
      RenderSpan(n);
      sound.currentCycle += n;
    }
  }
  sound.pendingCount = 0;
  sound.pendingFetches = 0;
}

}  // namespace

int SoundRenderTo(uint32_t cycle) {
  if (sound.pendingCount == 0) return RenderTo(cycle);
  // Had the writes been rendered up to at once, the engine would stand at
  // the last of them: a target before it goes backwards from there.
  const uint32_t last = sound.pendingWrites[sound.pendingCount - 1].cycle;
  // While the DMC plays, the render after the last write has fetches of
  // its own.
  if (static_cast<int32_t>(cycle - last) < 0 || sound.dmc.active) {
    RenderWithPending(last);
    return RenderTo(cycle);
  }
  RenderWithPending(cycle);
  return 0;
}

void FlushPendingWrites() {
  if (sound.pendingCount != 0) RenderWithPending(sound.pendingWrites[sound.pendingCount - 1].cycle);
}

}  // namespace brimtone
