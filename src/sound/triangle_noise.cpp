/*
 * Runs the triangle and noise voices: register writes set periods, counters and flags, the linear
 * counter clock gates the triangle, and the renderers turn cycles into sums. A span is cut
 * wherever the timer expires, so each slice has a single level. Register writes here leave the
 * timers alone, so a new period counts from the next reload.
 */
#include "sound/voice_tables.h"
#include "sound/voices.h"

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
      // With period 0x0FD, a write of 0x0A gives 0x2FD and loads entry 1 of the length table.
      triangle.period = static_cast<uint16_t>((triangle.period & 0xFF) | ((value & 7) << 8));
      if (triangle.enabled) triangle.lengthCounter = LengthTable[value >> 3];
      triangle.linearCounting = 0;
      // The count does not start here but at the next linear counter clock, and only if the
      // control bit is clear then.
      if (!triangle.linearControl) triangle.linearPending = 1;
      triangle.linearCounter = triangle.linearReload;
      break;
    default:
      break;
  }
}

void WriteNoiseRegister(NoiseChannel& noise, uint16_t address, uint8_t value) {
  switch (address) {
    case 0x400C:
      WriteEnvelopeControl(noise, value);
      break;
    case 0x400E:
      noise.period = NoisePeriodTable[value & 15];
      // The tap shift selects which bit is compared with bit 15 after the shift: bit 14 for 1, bit
      // 9 for 6.
      noise.tapShift = (value & 0x80) ? 6 : 1;
      break;
    case 0x400F:
      WriteLengthLoad(noise, value);
      break;
    default:
      break;
  }
}

// A pending start and the first decrement happen in the same clock, so a reload value of 5 reads 4
// after it.
void ClockLinearCounter(TriangleChannel& triangle) {
  if (triangle.linearPending && !triangle.linearControl) {
    triangle.linearPending = 0;
    triangle.linearCounting = 1;
  }
  if (triangle.linearCounting && triangle.linearCounter != 0) --triangle.linearCounter;
}

void RenderTriangle(TriangleChannel& triangle, uint32_t n) {
  if (triangle.lengthCounter == 0 || triangle.linearCounter == 0 || triangle.period < 8) {
    // The waveform stands still and keeps sounding its current step.
    const int32_t cycles = static_cast<int32_t>(n);
    triangle.sumLeft += cycles * triangle.tableLeft[triangle.step];
    triangle.sumRight += cycles * triangle.tableRight[triangle.step];
    return;
  }
  // With period 9, timer 4 and 20 cycles, the current step gets 4, the next 10 and the one after
  // 6, leaving the timer at 4.
  while (n != 0) {
    const uint32_t c = TimerSlice(triangle.timer, n);
    const int32_t cycles = static_cast<int32_t>(c);
    triangle.sumLeft += cycles * triangle.tableLeft[triangle.step];
    triangle.sumRight += cycles * triangle.tableRight[triangle.step];
    triangle.timer -= cycles;
    n -= c;
    if (triangle.timer <= 0) {
      triangle.timer = triangle.period + 1;
      triangle.step = static_cast<uint8_t>((triangle.step + 1) & 31);
    }
  }
}

void RenderNoise(NoiseChannel& noise, uint32_t n) {
  // The timer and shift register freeze too, so the sequence later continues where it stopped.
  if (noise.lengthCounter == 0) return;
  const int32_t left = noise.tableLeft[noise.volume];
  const int32_t right = noise.tableRight[noise.volume];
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
      noise.timer += noise.period;
      uint32_t shifted = (static_cast<uint32_t>(noise.shiftRegister) << 1) & 0xFFFF;
      // Register 0x4000 with tap 1 shifts to 0x8000; bits 15 and 14 differ, so 1 is fed in, giving
      // 0x8001 and output 0.
      if (((shifted ^ (shifted << noise.tapShift)) & 0x8000) != 0) shifted |= 1;
      noise.shiftRegister = static_cast<uint16_t>(shifted);
      noise.outputBit = (shifted & 0x8000) ? 0 : 1;
    }
  }
}

}  // namespace brimtone
