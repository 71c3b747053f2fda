#pragma once

#include <cstdint>

#include "sound/pending_writes.h"
#include "sound/sound_state.h"

// The MMC5's registers $5000-$5015 and its PCM voice. Its two squares are
// the 2A03's square records, written here without a sweep unit.
namespace brimtone {

// $5000-$5007, $5010, $5011 and $5015 (both squares' enables).
WriteOwner Mmc5OwnerOf(uint16_t address);
void WriteMmc5Register(uint16_t address, uint8_t value);
void RenderMmc5Pcm(Mmc5Pcm& pcm, uint32_t n);
// The two squares, then the PCM voice.
void RenderMmc5(uint32_t cycles);

}  // namespace brimtone
