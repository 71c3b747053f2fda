// Placeholder until the real implementation lands.
#include "machine/page_handlers.h"

namespace brimtone {
void InstallPageHandlers(uint8_t) {}
uint8_t ReadRam(uint16_t) { return 0; }
void WriteRam(uint16_t, uint8_t) {}
uint8_t ReadOpenBus(uint16_t a) { return static_cast<uint8_t>(a >> 8); }
void WriteIgnored(uint16_t, uint8_t) {}
uint8_t ReadSoundPort(uint16_t) { return 0; }
void WriteSoundPort(uint16_t, uint8_t) {}
uint8_t ReadPage5(uint16_t) { return 0; }
void WritePage5(uint16_t, uint8_t) {}
uint8_t ReadSram(uint16_t) { return 0; }
void WriteSram(uint16_t, uint8_t) {}
uint8_t ReadRomBank(uint16_t) { return 0; }
}  // namespace brimtone
