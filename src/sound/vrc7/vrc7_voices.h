#pragma once

#include <cstdint>

#include "sound/vrc7/vrc7_chip.h"

// The VRC7 as the engine mixes it: the chip and, for each of its six
// channels, a voice with its level tables and sums (mixing channels 20-25).
namespace brimtone {

// The address port selects a register, the data port writes it.
inline constexpr uint16_t kVrc7AddressPort = 0x9010;
inline constexpr uint16_t kVrc7DataPort = 0x9030;
inline constexpr uint16_t kVrc7ControlPort = 0xE000;

// Levels by the channel's output + 256 (outputs run from -255 to 255).
inline constexpr int kVrc7Levels = 512;
inline constexpr int kVrc7LevelCentre = 256;

struct Vrc7Voice {
  int16_t tableLeft[kVrc7Levels];
  int16_t tableRight[kVrc7Levels];
  int32_t sumLeft;
  int32_t sumRight;
};

struct Vrc7Voices {
  Vrc7Chip chip;
  Vrc7Voice voice[kVrc7Channels];
  // CPU cycles per chip sample, in units of 2^-16: 36 on the NTSC clock.
  uint32_t cyclesPerTick = kVrc7CyclesPerTick << 16;
  // Port writes so far, wrapping: a renderer holding the chip at rest
  // looks at the chip again only when this moves.
  uint32_t writes = 0;
};

// The engine's one VRC7.
extern Vrc7Voices vrc7Voices;

// The CPU cycles from one chip sample to the next, the fractions carried.
inline uint32_t Vrc7NextTickCycles(Vrc7Voices& vrc7) {
  const uint32_t total = vrc7.chip.tickFraction + vrc7.cyclesPerTick;
  vrc7.chip.tickFraction = total & 0xFFFF;
  return total >> 16;
}

// The level voice k sounds until the chip's next sample.
inline int32_t Vrc7Level(const int16_t* table, const Vrc7Chip& chip, int k) {
  return table[chip.channel[k].output + kVrc7LevelCentre];
}

}  // namespace brimtone
