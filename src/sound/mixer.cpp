#include "sound/mixer.h"

#include <algorithm>

#include "sound/fds/fds_voice.h"
#include "sound/n163/n163_chip.h"
#include "sound/render/sample_divider.h"
#include "sound/render/segment_mix.h"
#include "sound/render/segment_render.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6_voices.h"
#include "sound/vrc7/vrc7_voices.h"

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
      for (int channel = kChN163First; channel < kChN163First + 8; ++channel) {
        Add<kStereo>(mix, sums, channel, h);
      }
      break;
    case kChipVrc7:
      for (int channel = kChVrc7First; channel < kChVrc7First + kVrc7Channels; ++channel) {
        Add<kStereo>(mix, sums, channel, h);
      }
      break;
    case kChipFds:
      Add<kStereo>(mix, sums, kChFds, h);
      break;
    case kChipSunsoft5b:
      for (int channel = kChS5bFirst; channel < kChS5bFirst + kS5bChannels; ++channel) {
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
  if (sound.expansionChip == kChipVrc7) {
    for (int k = 0; k < kVrc7Channels; ++k) Take(sums, kChVrc7First + k, vrc7Voices.voice[k]);
  }
  if (sound.expansionChip == kChipFds) Take(sums, kChFds, fdsVoice);
  if (sound.expansionChip == kChipSunsoft5b) {
    for (int k = 0; k < kS5bChannels; ++k) Take(sums, kChS5bFirst + k, s5bChip.voice[k]);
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

}  // namespace

void WriteSegmentSamples(const SampleGrid& grid, SegmentShares& shares) {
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
  const int32_t h = std::max<int32_t>(sound.cyclesInSample, 1);
  sound.cyclesInSample = 0;
  const bool stereo = sound.channelCount == 2;
  const Mix mix = stereo ? MixChannels<true>(sums, h, sound.dmc.gainIndex)
                         : MixChannels<false>(sums, h, sound.dmc.gainIndex);
  uint8_t* const start = sound.writePointer;
  uint8_t* end;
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
  ChannelSums sums;
  TakeAllSums(sums);
  sound.cyclesInSample = 0;
}

}  // namespace brimtone
