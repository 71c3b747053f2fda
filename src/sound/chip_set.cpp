/*
 * Binds each expansion chip's port decoding, register write, renderer and sum collection into one
 * table row, so that ForEachChip can drive a set of chips without knowing their types. Rendering
 * adds into sums held by the voices; the collectors here then move those sums into the mixer's
 * channel slots and zero them, so a second collection with no render between yields silence.
 */
#include "sound/chip_set.h"

#include "sound/fds/fds.h"
#include "sound/fds/fds_voice.h"
#include "sound/mmc5/mmc5.h"
#include "sound/n163/n163.h"
#include "sound/n163/n163_chip.h"
#include "sound/s5b/s5b.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/vrc6/vrc6.h"
#include "sound/vrc6/vrc6_voices.h"
#include "sound/vrc7/vrc7.h"
#include "sound/vrc7/vrc7_voices.h"

namespace brimtone {

namespace {

// Slots are overwritten, not added to, so each channel needs a slot of its own.
void TakeVrc6Sums(int32_t* left, int32_t* right) {
  TakeVoiceSums(vrc6Voices.pulse[0], left[kChVrc6Pulse1], right[kChVrc6Pulse1]);
  TakeVoiceSums(vrc6Voices.pulse[1], left[kChVrc6Pulse2], right[kChVrc6Pulse2]);
  TakeVoiceSums(vrc6Voices.saw, left[kChVrc6Saw], right[kChVrc6Saw]);
}

void TakeVrc7Sums(int32_t* left, int32_t* right) {
  for (int k = 0; k < kVrc7Channels; ++k) {
    TakeVoiceSums(vrc7Voices.voice[k], left[kChVrc7First + k], right[kChVrc7First + k]);
  }
}

void TakeFdsSums(int32_t* left, int32_t* right) {
  TakeVoiceSums(fdsVoice, left[kChFds], right[kChFds]);
}

// These voices live in the shared sound state, not in a chip object of their own.
void TakeMmc5Sums(int32_t* left, int32_t* right) {
  TakeVoiceSums(sound.mmc5Square1, left[kChMmc5Square1], right[kChMmc5Square1]);
  TakeVoiceSums(sound.mmc5Square2, left[kChMmc5Square2], right[kChMmc5Square2]);
  TakeVoiceSums(sound.mmc5Pcm, left[kChMmc5Pcm], right[kChMmc5Pcm]);
}

// The sums are parallel arrays in the chip, not fields of a voice, so TakeVoiceSums does not fit;
// k = 3 fills slot kChN163First + 3.
void TakeN163Sums(int32_t* left, int32_t* right) {
  N163Chip& chip = n163Chip;
  for (int k = 0; k < 8; ++k) {
    left[kChN163First + k] = chip.sumLeft[k];
    right[kChN163First + k] = chip.sumRight[k];
    chip.sumLeft[k] = 0;
    chip.sumRight[k] = 0;
  }
}

void TakeS5bSums(int32_t* left, int32_t* right) {
  for (int k = 0; k < kS5bChannels; ++k) {
    TakeVoiceSums(s5bChip.voice[k], left[kChS5bFirst + k], right[kChS5bFirst + k]);
  }
}

}  // namespace

// A row's first channel and count must cover exactly the slots its collector fills. A new row also
// needs the array size raised here and in the header's declaration.
const ChipCalls kChipCalls[6] = {
    {kChipVrc6, kChVrc6Pulse1, 3, Vrc6OwnerOf, Vrc6Write, RenderVrc6, TakeVrc6Sums},
    {kChipSunsoft5b, kChS5bFirst, kS5bChannels, S5bOwnerOf, S5bWrite, RenderS5b, TakeS5bSums},
    {kChipVrc7, kChVrc7First, kVrc7Channels, Vrc7OwnerOf, Vrc7Write, RenderVrc7, TakeVrc7Sums},
    {kChipFds, kChFds, 1, FdsOwnerOf, FdsWrite, RenderFds, TakeFdsSums},
    {kChipMmc5, kChMmc5Square1, 3, Mmc5OwnerOf, WriteMmc5Register, RenderMmc5, TakeMmc5Sums},
    {kChipN163, kChN163First, 8, N163OwnerOf, N163Write, RenderN163, TakeN163Sums},
};

}  // namespace brimtone
