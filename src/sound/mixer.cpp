/*
 * Turns the level-times-cycles sums of the voices into output samples. One path takes the voices'
 * own sums, averages them over the cycles they cover and stores a single sample frame; the other
 * hands a segment's shares for a whole grid to MixSegment. Both start at sound.writePointer, leave
 * it just past what they stored and add that distance to sound.bytesWritten. The voices' sums and
 * cyclesInSample describe the same stretch, so they are emptied together.
 */
#include "sound/mixer.h"

#include <algorithm>

#include "sound/chip_set.h"
#include "sound/render/sample_divider.h"
#include "sound/render/segment_mix.h"
#include "sound/render/segment_render.h"
#include "sound/sound_state.h"

namespace brimtone {

namespace {

// Left and right of one mixed sample frame. In mono only left is formed.
struct Mix {
  int32_t left = 0;
  int32_t right = 0;
};

template <bool kStereo>
void Add(Mix& mix, const ChannelSums& sums, int channel, const SampleDivider& h) {
  // The sums have already left the voices, so a disabled channel's sound is dropped here, not kept
  // for a later sample.
  if (!sound.ChannelEnable[channel]) return;
  // Silent voices are common and add nothing.
  if (const int32_t left = sums.left[channel]; left != 0) mix.left += h.Divide(left);
  if (const int32_t right = sums.right[channel]; kStereo && right != 0) {
    mix.right += h.Divide(right);
  }
}

template <bool kStereo>
Mix MixChannels(const ChannelSums& sums, int32_t cycles, uint8_t gainIndex) {
  const SampleDivider& h = DividerFor(cycles);
  Mix mix;
  // Triangle and noise go in first because the DMC gain below scales everything mixed so far: at a
  // gain of 0.75 a mix of 1000 becomes 750. A channel added before that step would be attenuated
  // too.
  Add<kStereo>(mix, sums, kChTriangle, h);
  Add<kStereo>(mix, sums, kChNoise, h);
  if (sound.ChannelEnable[kChDmc]) {
    // The DMC's level attenuates triangle and noise.
    const double gain = sound.dmc.TriNoiseGain[gainIndex & 0x7F];
    mix.left = static_cast<int32_t>(mix.left * gain);
    if (kStereo) mix.right = static_cast<int32_t>(mix.right * gain);
    Add<kStereo>(mix, sums, kChDmc, h);
  }
  Add<kStereo>(mix, sums, kChSquare1, h);
  Add<kStereo>(mix, sums, kChSquare2, h);
  ForEachChip(sound.chips, [&](const ChipCalls& chip) {
    for (int channel = chip.firstChannel; channel < chip.firstChannel + chip.channelCount;
         ++channel) {
      Add<kStereo>(mix, sums, channel, h);
    }
  });
  return mix;
}

// The 2A03's voices and those of every chip played.
void TakeAllSums(ChannelSums& sums) {
  TakeVoiceSums(sound.square1, sums.left[kChSquare1], sums.right[kChSquare1]);
  TakeVoiceSums(sound.square2, sums.left[kChSquare2], sums.right[kChSquare2]);
  TakeVoiceSums(sound.triangle, sums.left[kChTriangle], sums.right[kChTriangle]);
  TakeVoiceSums(sound.noise, sums.left[kChNoise], sums.right[kChNoise]);
  TakeVoiceSums(sound.dmc, sums.left[kChDmc], sums.right[kChDmc]);
  ForEachChip(sound.chips, [&](const ChipCalls& chip) { chip.takeSums(sums.left, sums.right); });
}

}  // namespace

void WriteSegmentSamples(const SampleGrid& grid, SegmentShares& shares) {
  // An empty grid leaves the write pointer and byte count as they are.
  if (grid.count == 0) return;
  const MixFormat format{sound.channelCount == 2, sound.bitsPerSample == 8,
                         sound.bitsPerSample == 32};
  uint8_t* const start = sound.writePointer;
  uint8_t* const end = MixSegment(shares, grid.count, sound.dmc.TriNoiseGain, format, start);
  sound.writePointer = end;
  sound.bytesWritten += static_cast<int32_t>(end - start);
}

void MixAndWriteSample() {
  ChannelSums sums;
  TakeAllSums(sums);
  // At least 1, so that the average never divides by zero. A level of 1000 held for 30 of 40
  // cycles sums to 30000 and averages 750.
  const int32_t h = std::max<int32_t>(sound.cyclesInSample, 1);
  sound.cyclesInSample = 0;
  const bool stereo = sound.channelCount == 2;
  const Mix mix = stereo ? MixChannels<true>(sums, h, sound.dmc.gainIndex)
                         : MixChannels<false>(sums, h, sound.dmc.gainIndex);
  uint8_t* const start = sound.writePointer;
  uint8_t* end;
  // Right is stored directly after left. The width cannot be deduced from an argument, hence the
  // explicit operator() calls below.
  auto store = [&]<int kBits>() {
    uint8_t* const next = StoreMixed<kBits>(start, mix.left);
    return stereo ? StoreMixed<kBits>(next, mix.right) : next;
  };
  if (sound.bitsPerSample == 8) {
    end = store.template operator()<8>();
  } else if (sound.bitsPerSample == 32) {
    end = store.template operator()<32>();
  } else {
    end = store.template operator()<16>();
  }
  sound.writePointer = end;
  sound.bytesWritten += static_cast<int32_t>(end - start);
}

void DiscardHeldSamples() {
  // Taking the sums is what clears them; the copy is simply let go.
  ChannelSums sums;
  TakeAllSums(sums);
  sound.cyclesInSample = 0;
}

}  // namespace brimtone
