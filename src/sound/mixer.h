#pragma once

#include <cstdint>

#include "sound/sound_state.h"

namespace brimtone {

// What each mixing channel's voice summed over one sample period.
struct ChannelSums {
  int32_t left[kMixChannelCount];
  int32_t right[kMixChannelCount];
};

// For each of count samples whose cycles (h) are not 0: box-averages the
// sums of the channels the current chip mixes over the h cycles they cover,
// attenuates triangle and noise by the DMC's gainIndex, mixes, clips and
// stores one sample frame at the write pointer. The caller has checked that
// the frames fit.
void WriteSamples(const ChannelSums* sums, const int32_t* cycles, const uint8_t* gainIndex,
                  int count);

// One sample from the voices' own sums over cyclesInSample, then clears
// the sums.
void MixAndWriteSample();

// Drops everything accumulated since the last written sample (every voice's
// sums and the cycle count) without writing.
void DiscardHeldSamples();

}  // namespace brimtone
