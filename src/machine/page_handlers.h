#pragma once

#include <cstdint>

#include "machine/machine_state.h"

namespace brimtone {

// Fills all 32 handler slots of the machine for a file's expansion byte.
void InstallPageHandlers(uint8_t expansion);

// The plain-memory handlers are inline so that the CPU can serve their pages
// without the indirect call once it has seen them installed.
inline uint8_t ReadRam(uint16_t address) { return machine.ram[address & 0x07FF]; }
inline void WriteRam(uint16_t address, uint8_t value) { machine.ram[address & 0x07FF] = value; }
uint8_t ReadOpenBus(uint16_t address);
void WriteIgnored(uint16_t address, uint8_t value);
uint8_t ReadSoundPort(uint16_t address);
void WriteSoundPort(uint16_t address, uint8_t value);
// A page of the FDS's RAM that another chip's ports share: a write to a port
// the engine decodes is the chip's, and leaves the RAM as it was; any other
// write is the RAM's.
void WriteFdsRamOrPort(uint16_t address, uint8_t value);
// Sees every sound register write the program makes, before the engine
// takes it; none in the player.
inline PageWriteHandler soundWriteWatch = nullptr;
// Sees every sound register read, before the engine answers it (a read of
// the Namco 163's data port steps its address); none in the player.
inline void (*soundReadWatch)(uint16_t address) = nullptr;
uint8_t ReadPage5(uint16_t address);
// $5FF8-$5FFF switch the bank slots; no other page-5 write does.
inline constexpr uint16_t kFirstBankRegister = 0x5FF8;
void WritePage5(uint16_t address, uint8_t value);
uint8_t ReadSram(uint16_t address);
void WriteSram(uint16_t address, uint8_t value);
// A slot is empty before the first track reset and after the image it
// pointed into was released; it then reads as zero.
inline uint8_t ReadRomBank(uint16_t address) {
  const uint8_t* bank = machine.bankSlots[(address >> 12) & 7];
  return bank ? bank[address & 0x0FFF] : 0;
}

}  // namespace brimtone
