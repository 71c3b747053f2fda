#pragma once

#include <cstdint>

#include "sound/sound_state.h"

// The MMC5's registers $5000-$5015 and its PCM voice. Its two squares are
// the 2A03's square records, written here without a sweep unit.
namespace brimtone {

void WriteMmc5Register(uint16_t address, uint8_t value);
void RenderMmc5Pcm(Mmc5Pcm& pcm, uint32_t n);

}  // namespace brimtone
