#pragma once

#include <cstdint>

namespace brimtone {

// The sound engine: one module over one state, driven in CPU cycles.
void SoundInit();
void SoundSetOutputOptions(float volume, int smoothing, int triangleSymmetric);
// One mixing channel in or out of the mix, and its volume 0-255 (its tables
// are rebuilt). A channel the engine does not have, or a volume out of
// range, is ignored. A channel left out still has its sums cleared at every
// sample.
void SoundSetChannelEnable(int channel, int enable);
void SoundSetChannelVolume(int channel, int volume);
// A channel's pan, -127 (left) to 127 (right), heard in stereo only, and a
// scale 0-1 on its level beyond the volume (default 1); the tables are
// rebuilt. Out-of-range values and channels are ignored.
void SoundSetChannelPan(int channel, int pan);
void SoundSetChannelScale(int channel, float scale);
void SoundSetClocks(int palFlag, float cpuClockHz, float frameStepCycles);
// Bits 8 and 16 store clipped samples in the output format; kWideBits
// stores the mix as it is, 32-bit signed in host order, for an output
// stage that filters and clips it after the engine.
constexpr int kWideBits = 32;
void SoundSetFormat(int sampleRate, int bitsPerSample, int channelCount);
void SoundSetBankPointer(int slot, const uint8_t* bank);
// Every chip the expansion byte names plays, together; bits for chips the
// engine does not have (64, 128) are left out.
void SoundReset(int expansion);
// Takes the DMC at once to the level SoundReset has it glide to. Behind a
// high-pass the glide from level 0 would be heard as a click at the start;
// the level it leaves is the same, and the triangle's and noise's
// attenuation stays as the glide leaves it.
void SoundSettleDmc();
// The DMC as on the console (off by default): $4015 starts a one-byte
// sample ($4013 = 0), and $4011 loads the level at once even with smoothing.
void SoundSetConsoleDmc(bool on);
void SoundSetBuffer(uint8_t* buffer, int capacityBytes);
int SoundTakeBytes(int rewind);
void SoundSetCycle(uint32_t cycle);
// Whether a write to the address reaches a voice of the 2A03 or of a chip
// played: the exact ports alone, no mirror.
bool SoundDecodes(uint16_t address);
// The three below return the stall: DMC fetch cycles taken from the CPU.
int SoundRenderTo(uint32_t cycle);
int SoundWrite(uint16_t address, uint8_t value, uint32_t cycle);
int SoundRead(uint16_t address, uint8_t* value, uint32_t cycle);
// The IRQ flags at cycle, rendered up to there (bit 0 the frame counter's,
// bit 1 the DMC's), unchanged; returns the DMC stall as SoundRead does.
int SoundIrqFlags(uint32_t cycle, uint8_t* flags);
// The earliest cycle at which either flag could next be raised, if no
// register is written before; UINT32_MAX when neither can be.
uint32_t SoundNextIrqCycle();
void SoundRebuildTables(int mask);

}  // namespace brimtone
