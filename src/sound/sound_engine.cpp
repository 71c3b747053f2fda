// Placeholder until the real implementation lands.
#include "sound/sound_engine.h"

namespace brimtone {
void SoundInit() {}
void SoundSetOutputOptions(float, int, int) {}
void SoundSetClocks(int, float, float) {}
void SoundSetFormat(int, int, int) {}
void SoundSetBankPointer(int, const uint8_t*) {}
void SoundReset(int) {}
void SoundSetBuffer(uint8_t*, int) {}
int SoundTakeBytes(int) { return 0; }
void SoundSetCycle(uint32_t) {}
int SoundRenderTo(uint32_t) { return 0; }
int SoundWrite(uint16_t, uint8_t, uint32_t) { return 0; }
int SoundRead(uint16_t, uint8_t*, uint32_t) { return 0; }
void SoundRebuildTables(int) {}
}  // namespace brimtone
