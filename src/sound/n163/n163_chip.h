#pragma once

#include <cstdint>

namespace brimtone {

// The Namco 163: one 128-byte RAM holds the waveforms and, at $40 + 8k, the
// registers of voice k. Register bytes are decoded into the fields below as
// they are written; the engine keeps its own sample position per voice
// instead of the chip's phase accumulator.
struct N163Chip {
  uint8_t ram[128];
  uint8_t address;             // data port address, 0-127
  uint8_t autoIncrement;       // 0x80 or 0
  uint8_t voiceCountMinusOne;  // voices 7 - this ... 7 are active
  uint8_t waveStart[8];        // byte of the first sample
  uint8_t waveStartNibble[8];  // 1: the first sample is that byte's high nibble
  uint8_t position[8];         // samples played since the wave start
  uint8_t waveLength[8];       // 4, 8, ... 32 samples
  uint8_t waveByte[8];
  uint8_t waveNibble[8];
  float timer[8];         // cycles left until the next sample step
  uint32_t frequency[8];  // 18 bits
  float stepPeriod[8];    // cycles per sample step; negative: compute at the next step
  uint8_t volume[8];
  uint8_t sample[8];          // current 4-bit sample
  float stepFactor[8];        // entry j: cycles per 65536 frequency units with j + 1 voices
  int16_t tableLeft[8][256];  // by volume * 16 + sample
  int16_t tableRight[8][256];
  int32_t sumLeft[8];
  int32_t sumRight[8];
};

// The engine's one Namco 163.
extern N163Chip n163Chip;

// Its ports: the data port reads and writes the RAM at the address last
// written to the address port.
inline constexpr uint16_t kN163DataPort = 0x4800;
inline constexpr uint16_t kN163AddressPort = 0xF800;

// Whether voice k is rendered: active, with a frequency, and the chip
// clocked at all (without a clock a step would never move the timer, so the
// chip stands still).
inline bool N163Renders(const N163Chip& chip, int k) {
  return k >= 7 - chip.voiceCountMinusOne && chip.frequency[k] != 0 &&
         chip.stepFactor[chip.voiceCountMinusOne] > 0.0f;
}

// Moves voice k on to its next sample.
void StepN163Sample(N163Chip& chip, int k);

// Whether writing value to the data port would change anything but the
// address: a byte of the RAM, or what a register sets. Music drivers write
// every register of a voice each frame, most often the same values again.
bool N163DataWriteChanges(const N163Chip& chip, uint8_t value);

// Adds a float product, truncated toward zero. Sums wrap instead of
// overflowing: a render held back too long gives a wrong sample, never
// undefined behaviour.
inline void AddTruncated(int32_t& sum, float product) {
  const auto part = static_cast<int32_t>(product);
  sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(part));
}
inline void AddN163Level(int32_t& sum, int16_t level, float cycles) {
  AddTruncated(sum, static_cast<float>(level) * cycles);
}

// Renders one span of x cycles (at most 65536) of voice k, adding its levels
// into the sums given.
inline void RenderN163Voice(N163Chip& chip, int k, float x, int32_t& sumLeft, int32_t& sumRight) {
  // Most spans end before the next sample step.
  if (chip.timer[k] > x) {
    const int index = chip.volume[k] * 16 + chip.sample[k];
    AddN163Level(sumLeft, chip.tableLeft[k][index], x);
    AddN163Level(sumRight, chip.tableRight[k][index], x);
    chip.timer[k] -= x;
    return;
  }
  float r = x;
  do {
    const float m = chip.timer[k] < r ? chip.timer[k] : r;  // as std::min(r, timer)
    const int index = chip.volume[k] * 16 + chip.sample[k];
    AddN163Level(sumLeft, chip.tableLeft[k][index], m);
    AddN163Level(sumRight, chip.tableRight[k][index], m);
    r -= m;
    chip.timer[k] -= m;
    if (chip.timer[k] <= 0.0f) StepN163Sample(chip, k);
  } while (r > 0.0f);
}

}  // namespace brimtone
