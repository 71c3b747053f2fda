#pragma once

#include <cstdint>

#include "sound/sound_state.h"

namespace brimtone {

// What each mixing channel's voice summed over one sample period.
struct ChannelSums {
  int32_t left[kMixChannelCount];
  int32_t right[kMixChannelCount];
};

// One sample from the voices' own sums over cyclesInSample: box-averaged,
// triangle and noise attenuated by the DMC's gainIndex, mixed, clipped and
// stored at the write pointer (the caller has checked that it fits). Then
// clears the sums.
void MixAndWriteSample();

// Drops everything accumulated since the last written sample (every voice's
// sums and the cycle count) without writing.
void DiscardHeldSamples();

}  // namespace brimtone
