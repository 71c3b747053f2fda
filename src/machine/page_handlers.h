#pragma once

#include <cstdint>

namespace brimtone {

// Fills all 32 handler slots of the machine for a file's expansion byte.
void InstallPageHandlers(uint8_t expansion);

uint8_t ReadRam(uint16_t address);
void WriteRam(uint16_t address, uint8_t value);
uint8_t ReadOpenBus(uint16_t address);
void WriteIgnored(uint16_t address, uint8_t value);
uint8_t ReadSoundPort(uint16_t address);
void WriteSoundPort(uint16_t address, uint8_t value);
uint8_t ReadPage5(uint16_t address);
void WritePage5(uint16_t address, uint8_t value);
uint8_t ReadSram(uint16_t address);
void WriteSram(uint16_t address, uint8_t value);
uint8_t ReadRomBank(uint16_t address);

}  // namespace brimtone
