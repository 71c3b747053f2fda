#include <array>

#include "sound/apu/voice_tables.h"
#include "sound/apu/voices.h"

namespace brimtone {

void WriteTriangleRegister(TriangleChannel& triangle, uint16_t address, uint8_t value) {
  switch (address) {
    case 0x4008:
      triangle.linearControl = value & 0x80;
      triangle.linearReload = value & 0x7F;
      triangle.lengthEnabled = (value & 0x80) ? 0 : 1;
      // A running count is not disturbed; only the reload value changes.
      if (!triangle.linearCounting) triangle.linearCounter = value & 0x7F;
      break;
    case 0x400A:
      triangle.period = static_cast<uint16_t>((triangle.period & 0x700) | value);
      break;
    case 0x400B:
      triangle.period = static_cast<uint16_t>((triangle.period & 0xFF) | ((value & 7) << 8));
      if (triangle.enabled) triangle.lengthCounter = LengthTable[value >> 3];
      triangle.linearCounting = 0;
      if (!triangle.linearControl) triangle.linearPending = 1;
      triangle.linearCounter = triangle.linearReload;
      break;
    default:
      break;
  }
}

void WriteNoiseRegister(NoiseChannel& noise, uint16_t address, uint8_t value, uint8_t periodRow) {
  switch (address) {
    case 0x400C:
      WriteEnvelopeControl(noise, value);
      break;
    case 0x400E:
      noise.period = NoisePeriodTable[(periodRow ? 16 : 0) + (value & 15)];
      noise.tapShift = (value & 0x80) ? 6 : 1;
      break;
    case 0x400F:
      WriteLengthLoad(noise, value);
      break;
    default:
      break;
  }
}

void RenderTriangle(TriangleChannel& triangle, uint32_t n) {
  SumSink sink = SumsOf(triangle);
  if (TriangleStandsStill(triangle)) {
    sink.Hold(triangle.tableLeft[triangle.step], triangle.tableRight[triangle.step], n);
    return;
  }
  RunTriangle(triangle.timer, triangle.step, triangle.period + 1, triangle.tableLeft,
              triangle.tableRight, n, sink);
}

namespace {

// Set bits of every byte (std::popcount may become a library call on the
// baseline instruction set).
constexpr auto kBitsSet = [] {
  std::array<uint8_t, 256> table{};
  for (int i = 1; i < 256; ++i) table[i] = static_cast<uint8_t>((i & 1) + table[i >> 1]);
  return table;
}();

}  // namespace

// The output bit follows the bit that moves into bit 15.
void ShiftNoise(NoiseChannel& noise) {
  const uint32_t shifted = NoiseShifted(noise.shiftRegister, noise.tapShift);
  noise.shiftRegister = static_cast<uint16_t>(shifted);
  noise.outputBit = (shifted & 0x8000) ? 0 : 1;
}

bool NoiseIsSteady(const NoiseChannel& noise) {
  return noise.shiftRegister == 0 && noise.outputBit && noise.timer > 0 && noise.period > 0;
}

void RunSteadyNoiseTimer(NoiseChannel& noise, uint32_t n) {
  noise.timer = RunNoiseTimer(static_cast<uint32_t>(noise.timer), noise.period, n).timer;
}

namespace {

// A steady register sounds its level for all n cycles; only the timer moves.
void RenderSteadyNoise(NoiseChannel& noise, uint32_t n, int32_t left, int32_t right) {
  noise.sumLeft += static_cast<int32_t>(n) * left;
  noise.sumRight += static_cast<int32_t>(n) * right;
  RunSteadyNoiseTimer(noise, n);
}

}  // namespace

void RenderNoise(NoiseChannel& noise, uint32_t n) {
  if (noise.lengthCounter == 0) return;
  const int32_t left = noise.tableLeft[noise.volume];
  const int32_t right = noise.tableRight[noise.volume];
  if (NoiseIsSteady(noise)) {
    RenderSteadyNoise(noise, n, left, right);
    return;
  }
  // Step as the timer runs until it has just been reloaded with a whole period.
  const int32_t period = noise.period;
  while (n != 0) {
    const uint32_t c = TimerSlice(noise.timer, n);
    const int32_t cycles = static_cast<int32_t>(c);
    if (noise.outputBit) {
      noise.sumLeft += cycles * left;
      noise.sumRight += cycles * right;
    }
    noise.timer -= cycles;
    n -= c;
    if (noise.timer <= 0) {
      noise.timer += period;
      ShiftNoise(noise);
      if (noise.timer == period && period > 0) break;
    }
  }
  if (n == 0) return;
  // The timer has just been reloaded with a whole period.
  if (NoiseIsSteady(noise)) {
    RenderSteadyNoise(noise, n, left, right);
    return;
  }
  // Whole periods, each ending in a shift: the first sounds the current output
  // bit, each later one the complement of the bit its shift took from bit 14.
  const uint32_t whole = n / static_cast<uint32_t>(period);
  const uint32_t rest = n % static_cast<uint32_t>(period);
  if (whole != 0) {
    const uint8_t tap = noise.tapShift;
    const uint32_t batch = NoiseBatch(tap);
    uint32_t sounding = noise.outputBit ? 1 : 0;
    uint32_t ones = 0;
    for (uint32_t shifts = whole - 1; shifts != 0;) {
      const uint32_t m = shifts < batch ? shifts : batch;
      const uint32_t bits = ShiftNoiseBits(noise.shiftRegister, m, tap);
      ones += kBitsSet[bits & 0xFF] + kBitsSet[bits >> 8];
      shifts -= m;
    }
    sounding += whole - 1 - ones;
    ShiftNoise(noise);
    const int32_t cycles = static_cast<int32_t>(sounding) * period;
    noise.sumLeft += cycles * left;
    noise.sumRight += cycles * right;
  }
  noise.timer = period - static_cast<int32_t>(rest);
  if (rest != 0 && noise.outputBit) {
    noise.sumLeft += static_cast<int32_t>(rest) * left;
    noise.sumRight += static_cast<int32_t>(rest) * right;
  }
}

}  // namespace brimtone
