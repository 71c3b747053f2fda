#pragma once

#include <cstdint>

#include "machine/expansion_chips.h"

// The memory of a file whose expansion byte names the FDS (bit 4): RAM at
// $6000-$DFFF, filled from the file's image before each track. sram serves
// $6000-$7FFF as for every file; machine.fdsRam serves $8000-$DFFF, seen
// through bank slots 0-5 so that the CPU and the DMC read it as they read
// ROM. $E000-$FFFF stays the file's read-only banks.
namespace brimtone {

// $5FF6 and $5FF7 switch $6000 and $7000 on an FDS file; $5FF8-$5FFD its
// RAM at $8000-$DFFF.
inline constexpr uint16_t kFirstFdsBankRegister = 0x5FF6;

// Fills $6000-$DFFF from the image and points slots 0-5 at the RAM. A file
// that is not bank-switched lies in memory from its load address up, with
// zero around it; a bank-switched one starts with header byte $076 at
// $6000, $077 at $7000 and $070-$075 at $8000-$DFFF (a number outside the
// image selecting bank 0, as for the slots).
void FillFdsRam();

// A bank register $5FF6-$5FFD written with bank: its 4 KB are copied into
// the RAM window the register serves, replacing what was written there.
void CopyFdsBank(uint16_t address, int bank);

// CPU writes to $8000-$DFFF.
void WriteFdsRam(uint16_t address, uint8_t value);

}  // namespace brimtone
