#pragma once

#include <cstdint>

#include "sound/pending_writes.h"

// The FDS voice, driven by the engine core. The core calls these only when
// the file names the FDS, after catching up to the access's cycle; they
// decode exact addresses themselves.
namespace brimtone {

// Mixing channel 19. The RAM adapter's low-pass filter on the output is not
// modelled: its one source gives only a corner of about 1.75 kHz for a first
// order, not enough to build it exactly. $4023, the I/O enable, is taken as
// set, as NSF players do: tunes never write it.
// Leaves the chip as the disk BIOS leaves it before a tune starts.
void FdsReset();
// $4040-$407F and $4080-$408A but for $4081, which is no register.
WriteOwner FdsOwnerOf(uint16_t address);
// $4040-$407F (wave RAM, only while writable) and $4080-$408A.
void FdsWrite(uint16_t address, uint8_t value);
// Answers $4040-$407F, $4090 and $4092 and returns true; other addresses
// are left alone.
bool FdsRead(uint16_t address, uint8_t* value);
void RenderFds(uint32_t cycles);
void BuildFdsTables(int16_t gainLeft, int16_t gainRight);

}  // namespace brimtone
