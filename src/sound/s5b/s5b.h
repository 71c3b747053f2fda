#pragma once

#include <cstdint>

#include "sound/pending_writes.h"

// The Sunsoft 5B's voices, driven by the engine core. The core calls these
// only when the file names the 5B, after catching up to the access's cycle;
// the chip decodes its two ports' exact addresses itself.
namespace brimtone {

// Mixing channels 26-28: the chip's channels A, B and C.
void S5bReset();
// $C000 (register select) and $E000 (data).
WriteOwner S5bOwnerOf(uint16_t address);
void S5bWrite(uint16_t address, uint8_t value);
void RenderS5b(uint32_t cycles);
// The level tables of channel voice (0-2): the DAC's logarithmic curve,
// entry 31 at the gain.
void BuildS5bTables(int voice, int16_t gainLeft, int16_t gainRight);

}  // namespace brimtone
