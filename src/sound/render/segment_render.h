#pragma once

#include <cstdint>

#include "sound/render/sample_walker.h"
#include "sound/sound_state.h"

namespace brimtone {

// Every voice's shares of a segment's samples, by mixing group. The mix
// leaves the steps of triNoise and rest at zero, as they start.
struct SegmentShares {
  ShareBuffer triNoise;                // triangle and noise, attenuated by the DMC's level
  ShareBuffer rest;                    // every other voice
  ShareBuffer unheard;                 // disabled channels, stepped but left out of the mix
  uint8_t gainIndex[kSegmentSamples];  // the DMC's as each sample closes
  bool gainConstant;                   // gainIndex[0] holds for every sample
  // With the DMC left out of the mix or resting where its gain is one,
  // triangle and noise go into rest, and triNoise is not used.
  bool unattenuated;
};

// The most frame-sequencer steps a segment holds before its end.
inline constexpr int kInnerFrameSteps = 8;

// The held-back writes that fall inside a segment, after its first cycle
// and before its last, in order, with the frame steps inside it among them
// (owner kFrameStep), each before the writes at its cycle.
struct SegmentWrites {
  const PendingWrite* at;
  int count;
  uint32_t start;  // the segment's first cycle
};

// Steps every voice of the chips played through the segment, applying the
// writes at their cycles, and fills in their shares; the voices keep the
// sums of the sample left open. Returns the DMC's fetches.
uint32_t StepVoicesOverSegment(const SampleGrid& grid, SegmentShares& shares,
                               const SegmentWrites& writes);

// Mixes, clips and stores the segment's samples at the write pointer; the
// caller has checked that they fit. Uses up the shares.
void WriteSegmentSamples(const SampleGrid& grid, SegmentShares& shares);

}  // namespace brimtone
