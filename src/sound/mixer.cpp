#include "sound/mixer.h"

#include <algorithm>

#include "sound/expansion_voices.h"
#include "sound/n163_chip.h"
#include "sound/sample_divider.h"
#include "sound/segment_render.h"
#include "sound/sound_state.h"
#include "sound/vrc6_voices.h"

namespace brimtone {

namespace {

// Left and right of one mixed sample frame. In mono only left is formed.
struct Mix {
  int32_t left = 0;
  int32_t right = 0;
};

template <bool kStereo>
void Add(Mix& mix, const ChannelSums& sums, int channel, const SampleDivider& h) {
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
  switch (sound.expansionChip) {
    case kChipVrc6:
      for (int channel = kChVrc6Pulse1; channel <= kChVrc6Saw; ++channel) {
        Add<kStereo>(mix, sums, channel, h);
      }
      break;
    case kChipMmc5:
      for (int channel = kChMmc5Square1; channel <= kChMmc5Pcm; ++channel) {
        Add<kStereo>(mix, sums, channel, h);
      }
      break;
    case kChipN163:
      for (int channel = kChN163First; channel < kMixChannelCount; ++channel) {
        Add<kStereo>(mix, sums, channel, h);
      }
      break;
    default:
      break;
  }
  return mix;
}

// Moves a voice's sums into the channel's slot and clears them.
template <typename Voice>
void Take(ChannelSums& sums, int channel, Voice& voice) {
  sums.left[channel] = voice.sumLeft;
  sums.right[channel] = voice.sumRight;
  voice.sumLeft = 0;
  voice.sumRight = 0;
}

// Every voice is cleared, stepped by the current chip or not.
void TakeAllSums(ChannelSums& sums) {
  Take(sums, kChSquare1, sound.square1);
  Take(sums, kChSquare2, sound.square2);
  Take(sums, kChTriangle, sound.triangle);
  Take(sums, kChNoise, sound.noise);
  Take(sums, kChDmc, sound.dmc);
  Take(sums, kChMmc5Square1, sound.mmc5Square1);
  Take(sums, kChMmc5Square2, sound.mmc5Square2);
  Take(sums, kChMmc5Pcm, sound.mmc5Pcm);
  if (sound.expansionChip == kChipVrc6) {
    Take(sums, kChVrc6Pulse1, vrc6Voices.pulse[0]);
    Take(sums, kChVrc6Pulse2, vrc6Voices.pulse[1]);
    Take(sums, kChVrc6Saw, vrc6Voices.saw);
  }
  if (sound.expansionChip == kChipN163) {
    N163Chip& chip = n163Chip;
    for (int k = 0; k < 8; ++k) {
      sums.left[kChN163First + k] = chip.sumLeft[k];
      sums.right[kChN163First + k] = chip.sumRight[k];
      chip.sumLeft[k] = 0;
      chip.sumRight[k] = 0;
    }
  }
}

// How the DMC's level attenuates triangle and noise over a segment.
enum class Attenuation { kConstant, kBySample };

// Each group's level at each sample: the running sum of its changes.
void AddUp(int32_t* steps, int count) {
  for (int k = 1; k < count; ++k) steps[k] += steps[k - 1];
}

// Mixes the segment's shares into values, left and right interleaved in
// stereo, pass by pass so that the compiler can vectorize the passes.
template <bool kStereo, Attenuation kAttenuation>
void MixSegment(const SampleGrid& grid, SegmentShares& shares, double constantGain,
                int32_t* mixed) {
  const int count = grid.count;
  const int32_t* triNoise[2] = {shares.triNoise.stepLeft, shares.triNoise.stepRight};
  const int32_t* rest[2] = {shares.rest.stepLeft, shares.rest.stepRight};
  const float* gain = sound.dmc.TriNoiseGain;
  for (int side = 0; side < (kStereo ? 2 : 1); ++side) {
    AddUp(side == 0 ? shares.triNoise.stepLeft : shares.triNoise.stepRight, count);
    AddUp(side == 0 ? shares.rest.stepLeft : shares.rest.stepRight, count);
    const int32_t* attenuated = triNoise[side];
    const int32_t* others = rest[side];
    const int stride = kStereo ? 2 : 1;
    int32_t* out = mixed + side;
    for (int k = 0; k < count; ++k) {
      int32_t value = attenuated[k];
      if (kAttenuation == Attenuation::kConstant) {
        value = static_cast<int32_t>(value * constantGain);
      } else {
        value = static_cast<int32_t>(value * static_cast<double>(gain[shares.gainIndex[k] & 0x7F]));
      }
      out[k * stride] = value + others[k];
    }
  }
}

// The group's level at each sample, when it is the whole mix.
template <bool kStereo>
void MixUnattenuated(const SampleGrid& grid, SegmentShares& shares, int32_t* mixed) {
  int32_t left = 0;
  int32_t right = 0;
  for (int k = 0; k < grid.count; ++k) {
    left += shares.rest.stepLeft[k];
    if (kStereo) {
      right += shares.rest.stepRight[k];
      mixed[2 * k] = left;
      mixed[2 * k + 1] = right;
    } else {
      mixed[k] = left;
    }
  }
}

template <bool kStereo>
void MixSegmentIn(const SampleGrid& grid, SegmentShares& shares, int32_t* mixed) {
  if (shares.unattenuated) {
    MixUnattenuated<kStereo>(grid, shares, mixed);
  } else if (!shares.gainConstant) {
    MixSegment<kStereo, Attenuation::kBySample>(grid, shares, 1.0, mixed);
  } else {
    const double g = sound.dmc.TriNoiseGain[shares.gainIndex[0] & 0x7F];
    MixSegment<kStereo, Attenuation::kConstant>(grid, shares, g, mixed);
  }
}

// Clips and stores mixed values in a loop of its own, which the compiler can
// vectorize.
uint8_t* StoreMixed(uint8_t* out, const int32_t* mixed, int count, bool eightBit) {
  if (eightBit) {
    for (int i = 0; i < count; ++i) {
      const int32_t value = std::clamp(mixed[i], -32768, 32767);
      out[i] = static_cast<uint8_t>((value >> 8) ^ 0x80);
    }
    return out + count;
  }
  for (int i = 0; i < count; ++i) {
    const int32_t value = std::clamp(mixed[i], -32768, 32767);
    out[2 * i] = static_cast<uint8_t>(value & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  return out + 2 * count;
}

}  // namespace

void WriteSegmentSamples(const SampleGrid& grid, SegmentShares& shares) {
  if (grid.count == 0) return;
  static int32_t mixed[2 * kSegmentSamples];
  const bool stereo = sound.channelCount == 2;
  if (stereo) {
    MixSegmentIn<true>(grid, shares, mixed);
  } else {
    MixSegmentIn<false>(grid, shares, mixed);
  }
  uint8_t* const start = sound.writePointer;
  uint8_t* const end =
      StoreMixed(start, mixed, stereo ? 2 * grid.count : grid.count, sound.bitsPerSample == 8);
  const auto bytes = static_cast<int32_t>(end - start);
  sound.writePointer = end;
  sound.bytesWritten += bytes;
}

void MixAndWriteSample() {
  ChannelSums sums;
  TakeAllSums(sums);
  const int32_t h = std::max<int32_t>(sound.cyclesInSample, 1);
  sound.cyclesInSample = 0;
  const bool stereo = sound.channelCount == 2;
  const Mix mix = stereo ? MixChannels<true>(sums, h, sound.dmc.gainIndex)
                         : MixChannels<false>(sums, h, sound.dmc.gainIndex);
  const int32_t values[2] = {mix.left, mix.right};
  uint8_t* const start = sound.writePointer;
  uint8_t* const end = StoreMixed(start, values, stereo ? 2 : 1, sound.bitsPerSample == 8);
  sound.writePointer = end;
  sound.bytesWritten += static_cast<int32_t>(end - start);
}

void DiscardHeldSamples() {
  ChannelSums sums;
  TakeAllSums(sums);
  sound.cyclesInSample = 0;
}

}  // namespace brimtone
