#pragma once

#include <cstdint>

#include "sound/pending_writes.h"

// The VRC7, driven by the engine core: it calls these only when the file
// names the VRC7, after catching up to the access's cycle, and they decode
// the ports themselves.
namespace brimtone {

// Mixing channels 20-25 for the chip's channels 0-5.
void Vrc7Reset();
// $9010, $9030 and the control register $E000.
WriteOwner Vrc7OwnerOf(uint16_t address);
// $9010 selects a register, $9030 writes it.
void Vrc7Write(uint16_t address, uint8_t value);
void RenderVrc7(uint32_t cycles);
// Chip samples follow the CPU clock given.
void SetVrc7Clock(float cpuClock);
// Entry i of each side is (i - 256) * gain / 512, held to the 16-bit range.
void BuildVrc7Tables(int voice, int32_t gainLeft, int32_t gainRight);
// Replaces instruments 1-15 by the 16 patches of 8 bytes given (the first,
// the custom instrument's place, is not used), or restores the ROM's set
// for nullptr.
void SetVrc7Instruments(const uint8_t* patches);

}  // namespace brimtone
