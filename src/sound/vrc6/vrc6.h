#pragma once

#include <cstdint>

#include "sound/pending_writes.h"

// The VRC6 voices, driven by the engine core. The core decodes nothing for
// them: it calls these only when the file names the VRC6, after catching up
// to the access's cycle, and they decode exact addresses themselves.
namespace brimtone {

// Mixing channels 5 (pulse 1), 6 (pulse 2) and 7 (sawtooth).
void Vrc6Reset();
// $9000-$9002, $A000-$A002 and $B000-$B002; $9003 is not a port.
WriteOwner Vrc6OwnerOf(uint16_t address);
void Vrc6Write(uint16_t address, uint8_t value);
void RenderVrc6(uint32_t cycles);  // pulse 1, pulse 2, then the sawtooth
// Adds sum / h of each voice whose enable[channel] is set to left (and, in
// stereo, to right), then clears every VRC6 sum.
void MixVrc6(int32_t h, const uint8_t* enable, bool stereo, int32_t& left, int32_t& right);
void BuildVrc6Tables(int channel, int16_t gainLeft, int16_t gainRight);

}  // namespace brimtone
