#include "sound/mixer.h"

#include <algorithm>

#include "sound/expansion_voices.h"
#include "sound/sound_state.h"

namespace brimtone {

namespace {

// Left and right of one mixed sample frame. In mono only left is formed.
struct Mix {
  int32_t left = 0;
  int32_t right = 0;
};

template <typename Voice>
void Add(Mix& mix, const Voice& voice, int32_t h, bool stereo) {
  mix.left += voice.sumLeft / h;
  if (stereo) mix.right += voice.sumRight / h;
}

template <typename Voice>
void ClearSums(Voice& voice) {
  voice.sumLeft = 0;
  voice.sumRight = 0;
}

void ClearOwnSums() {
  ClearSums(sound.square1);
  ClearSums(sound.square2);
  ClearSums(sound.triangle);
  ClearSums(sound.noise);
  ClearSums(sound.dmc);
  ClearSums(sound.mmc5Square1);
  ClearSums(sound.mmc5Square2);
  ClearSums(sound.mmc5Pcm);
}

Mix MixVoices(int32_t h, bool stereo) {
  const uint8_t* enable = sound.ChannelEnable;
  Mix mix;
  if (enable[kChTriangle]) Add(mix, sound.triangle, h, stereo);
  if (enable[kChNoise]) Add(mix, sound.noise, h, stereo);
  if (enable[kChDmc]) {
    // The DMC's level attenuates triangle and noise.
    const double gain = sound.dmc.TriNoiseGain[sound.dmc.gainIndex & 0x7F];
    mix.left = static_cast<int32_t>(mix.left * gain);
    mix.right = static_cast<int32_t>(mix.right * gain);
    Add(mix, sound.dmc, h, stereo);
  }
  if (enable[kChSquare1]) Add(mix, sound.square1, h, stereo);
  if (enable[kChSquare2]) Add(mix, sound.square2, h, stereo);
  switch (sound.expansionChip) {
    case kChipVrc6:
      MixVrc6(h, enable, stereo, mix.left, mix.right);
      break;
    case kChipMmc5:
      if (enable[kChMmc5Square1]) Add(mix, sound.mmc5Square1, h, stereo);
      if (enable[kChMmc5Square2]) Add(mix, sound.mmc5Square2, h, stereo);
      if (enable[kChMmc5Pcm]) Add(mix, sound.mmc5Pcm, h, stereo);
      break;
    case kChipN163:
      MixN163(h, enable, stereo, mix.left, mix.right);
      break;
    default:
      break;
  }
  return mix;
}

uint8_t* Store(uint8_t* out, int32_t value) {
  value = std::clamp(value, -32768, 32767);
  if (sound.bitsPerSample == 8) {
    *out++ = static_cast<uint8_t>((value >> 8) ^ 0x80);
  } else {
    *out++ = static_cast<uint8_t>(value & 0xFF);
    *out++ = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  return out;
}

}  // namespace

void MixAndWriteSample() {
  const int32_t h = std::max<int32_t>(sound.cyclesInSample, 1);
  const bool stereo = sound.channelCount == 2;
  const Mix mix = MixVoices(h, stereo);
  ClearOwnSums();
  sound.cyclesInSample = 0;

  uint8_t* out = Store(sound.writePointer, mix.left);
  if (stereo) Store(out, mix.right);
  sound.writePointer += sound.bytesPerFrame;
  sound.bytesWritten += sound.bytesPerFrame;
}

void DiscardHeldSamples() {
  const int32_t h = std::max<int32_t>(sound.cyclesInSample, 1);
  int32_t left = 0;
  int32_t right = 0;
  // The expansion voices clear their sums as they are mixed.
  if (sound.expansionChip == kChipVrc6) MixVrc6(h, sound.ChannelEnable, true, left, right);
  if (sound.expansionChip == kChipN163) MixN163(h, sound.ChannelEnable, true, left, right);
  ClearOwnSums();
  sound.cyclesInSample = 0;
}

}  // namespace brimtone
