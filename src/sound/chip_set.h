#pragma once

#include <cstdint>

#include "sound/pending_writes.h"
#include "sound/sound_state.h"

// The expansion chips a file names, played together. Every chip's folder
// offers the core the same few calls; the register routing, the render loop
// and the mixer go through the chips of the set instead of asking which one
// chip the file has.
namespace brimtone {

// The bits of the header's expansion byte that name a chip the engine
// plays; the others (64, 128) are left out and the rest still plays.
inline constexpr uint8_t kPlayedChips =
    kChipVrc6 | kChipVrc7 | kChipFds | kChipMmc5 | kChipN163 | kChipSunsoft5b;

// Moves a voice's sums into its channel's slots and clears them.
template <typename Voice>
void TakeVoiceSums(Voice& voice, int32_t& left, int32_t& right) {
  left = voice.sumLeft;
  right = voice.sumRight;
  voice.sumLeft = 0;
  voice.sumRight = 0;
}

struct ChipCalls {
  ExpansionChip chip;
  // Its mixing channels: first, first + 1, ...
  int firstChannel;
  int channelCount;
  // The voice a write to the address changes, kNone where the chip has no
  // port. Only the exact NSF addresses are ports: no mirror is decoded.
  WriteOwner (*ownerOf)(uint16_t address);
  // A write to one of its ports; any other address is ignored.
  void (*write)(uint16_t address, uint8_t value);
  // Its voices through a span of CPU cycles, into their sums.
  void (*render)(uint32_t cycles);
  // Moves each voice's sums to left[channel] and right[channel] and clears
  // them.
  void (*takeSums)(int32_t* left, int32_t* right);
};

// Every chip, each once, in the order a port two chips claim is given: the
// 5B comes before the VRC7, so that $E000 is its data port when both are
// there (for the VRC7 that address only silences or resets the chip).
extern const ChipCalls kChipCalls[6];

template <typename Each>
inline void ForEachChip(uint8_t chips, Each each) {
  for (const ChipCalls& calls : kChipCalls) {
    if (chips & calls.chip) each(calls);
  }
}

}  // namespace brimtone
