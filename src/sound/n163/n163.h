#pragma once

#include <cstdint>

#include "sound/pending_writes.h"

// The Namco 163 voices, driven by the engine core. The core decodes nothing
// for them: it calls these only when the file names the Namco 163, after
// catching up to the access's cycle, and they decode exact addresses
// themselves.
namespace brimtone {

// Mixing channels 11-18 for voices 0-7.
void N163Reset();
// $4800 (data) and $F800 (address): the voices share one RAM, so every
// write belongs to the whole chip.
WriteOwner N163OwnerOf(uint16_t address);
void N163Write(uint16_t address, uint8_t value);
// Answers the $4800 data port; other addresses leave *value alone.
void N163Read(uint16_t address, uint8_t* value);
void RenderN163(uint32_t cycles);
void MixN163(int32_t h, const uint8_t* enable, bool stereo, int32_t& left, int32_t& right);
void BuildN163Tables(int voice, int16_t gainLeft, int16_t gainRight);
void SetN163Clock(float clock);

}  // namespace brimtone
