#pragma once

#include <cstdint>

// The Sunsoft 5B's sound: a YM2149-type generator clocked at half the CPU
// clock, whose tone, noise and envelope generators all count from one
// divide-by-16 of the CPU clock. Three channels, each a tone and/or the
// shared noise, gated, at a fixed volume or the shared envelope's level,
// through a logarithmic DAC. That the chip runs at half the CPU clock, the
// DAC's 1.5 dB a level with volume V at level 2V + 1, the noise's taps, the
// counts' >= comparison and the address port's lock rest on one set of
// hardware tests, without a second source; they are taken as those found.
namespace brimtone {

inline constexpr uint16_t kS5bAddressPort = 0xC000;
inline constexpr uint16_t kS5bDataPort = 0xE000;
inline constexpr int kS5bChannels = 3;
// Every generator counts once per tick of this many CPU cycles.
inline constexpr uint32_t kS5bTickCycles = 16;
// The envelope's and the DAC's levels, 0-31.
inline constexpr int kS5bLevels = 32;

// One channel's output: its level table and sums.
struct S5bVoice {
  int16_t tableLeft[kS5bLevels];  // indexed by the 5-bit level; 0 and 1 are silent
  int16_t tableRight[kS5bLevels];
  int32_t sumLeft;
  int32_t sumRight;
};

struct S5bChip {
  uint8_t address;  // the register the data port writes, 0-15
  uint8_t locked;   // an address write with a nonzero high nibble: data writes ignored
  uint8_t regs[16];
  uint8_t tickCountdown;  // CPU cycles to the next tick, 1-16
  uint16_t toneCount[kS5bChannels];
  uint8_t toneOut[kS5bChannels];  // 0 or 1
  uint8_t noiseHalf;              // the noise counts on every second tick
  uint16_t noiseCount;
  uint8_t noiseOut;
  uint32_t noiseShift;  // 17 bits, never zero
  // Shifts owed while no channel hears the noise (taken modulo the
  // register's cycle once it passes it), made up in one jump when one does.
  uint32_t noiseOwed;
  uint16_t envelopeCount;
  uint8_t envelopeStep;  // 0-31 within the ramp under way
  uint8_t envelopeRising;
  uint8_t envelopeHolding;
  uint8_t envelopeLevel;
  S5bVoice voice[kS5bChannels];
};

// The engine's one 5B.
extern S5bChip s5bChip;

// Register bits.
inline constexpr uint8_t kS5bVolumeFromEnvelope = 0x10;
inline constexpr uint8_t kS5bShapeContinue = 0x08;
inline constexpr uint8_t kS5bShapeAttack = 0x04;
inline constexpr uint8_t kS5bShapeAlternate = 0x02;
inline constexpr uint8_t kS5bShapeHold = 0x01;

// No "+1" on periods, and a period of 0 counts as 1.
inline uint32_t S5bTonePeriod(const S5bChip& chip, int channel) {
  const uint32_t period = chip.regs[2 * channel] | ((chip.regs[2 * channel + 1] & 0x0F) << 8);
  return period == 0 ? 1 : period;
}
inline uint32_t S5bNoisePeriod(const S5bChip& chip) {
  const uint32_t period = chip.regs[6] & 0x1F;
  return period == 0 ? 1 : period;
}
inline uint32_t S5bEnvelopePeriod(const S5bChip& chip) {
  const uint32_t period = chip.regs[11] | (chip.regs[12] << 8);
  return period == 0 ? 1 : period;
}

// The 5-bit level channel c sounds at when its gate is open: the envelope's,
// or 2V + 1 for a volume V, and 0 for volume 0.
inline uint8_t S5bLevel(const S5bChip& chip, int channel) {
  const uint8_t volume = chip.regs[8 + channel];
  if (volume & kS5bVolumeFromEnvelope) return chip.envelopeLevel;
  const uint8_t v = volume & 0x0F;
  return v == 0 ? 0 : static_cast<uint8_t>(2 * v + 1);
}

// Whether a channel may hear the noise: its noise is on and its volume
// nonzero or the envelope's, whatever level that holds. Only a write changes
// it, so the noise's shifts are owed or made alike however the time between
// two writes is cut.
inline bool S5bNoiseHeard(const S5bChip& chip) {
  for (int c = 0; c < kS5bChannels; ++c) {
    if ((chip.regs[7] & (8 << c)) == 0 && (chip.regs[8 + c] & 0x1F) != 0) return true;
  }
  return false;
}

// Open while the tone is high or not used, and the noise is high or not used.
inline bool S5bGateOpen(const S5bChip& chip, int channel) {
  const uint8_t mixer = chip.regs[7];
  const bool tone = chip.toneOut[channel] != 0 || (mixer & (1 << channel)) != 0;
  const bool noise = chip.noiseOut != 0 || (mixer & (8 << channel)) != 0;
  return tone && noise;
}

// One shift of the noise register: the new bit is bit 16 XOR bit 13.
inline void S5bShiftNoise(S5bChip& chip) {
  const uint32_t bit = ((chip.noiseShift >> 16) ^ (chip.noiseShift >> 13)) & 1;
  chip.noiseShift = ((chip.noiseShift << 1) | bit) & 0x1FFFF;
  chip.noiseOut = static_cast<uint8_t>(bit);
}

// A generator counts up once per tick and acts when its count reaches the
// period, returning to 0; a count already past a shortened period acts on
// the next tick. Ticks until the next action:
inline uint32_t S5bTicksToAction(uint32_t count, uint32_t period) {
  return count >= period ? 1 : period - count;
}
// Moves a count on by ticks; returns how often it acted.
uint32_t S5bCount(uint16_t& count, uint32_t period, uint32_t ticks);

// The envelope's steps: through the ramp under way and, at its 32nd step,
// on as the shape says.
void S5bStepEnvelope(S5bChip& chip, uint32_t steps);

// The generators in parts moved on by ticks (bit c: channel c's tone); the
// noise's shifts are owed unless a channel hears it. Counting on by k
// ticks and then by l is counting on by k + l.
inline constexpr unsigned kS5bNoisePart = 8;
inline constexpr unsigned kS5bEnvelopePart = 16;
inline constexpr unsigned kS5bAllParts = 31;
void S5bTick(S5bChip& chip, uint32_t ticks, bool noiseHeard, unsigned parts = kS5bAllParts);
// Makes the owed shifts.
void S5bPayNoise(S5bChip& chip);

void S5bResetChip(S5bChip& chip);
void S5bWriteRegister(S5bChip& chip, uint8_t reg, uint8_t value);
// A CPU write at one of the two ports; any other address changes nothing.
void S5bWritePort(S5bChip& chip, uint16_t address, uint8_t value);

}  // namespace brimtone
