#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/render/level_sink.h"
#include "sound/sound_state.h"

// Operations on the engine's own voices: register writes, length and sweep
// clocks and the span renderers. Each renderer adds level x cycles into the
// voice's sums and moves its timers by exactly n cycles.
namespace brimtone {

// The cycles of a span of n that pass before a timer expires: min(n, timer),
// and 0 for a timer already at or below zero (it is then reloaded at once).
inline uint32_t TimerSlice(int32_t timer, uint32_t n) {
  if (timer <= 0) return 0;
  return static_cast<uint32_t>(timer) < n ? static_cast<uint32_t>(timer) : n;
}

// Squares and noise.
void WriteEnvelopeControl(EnvelopeVoice& voice, uint8_t value);
// The length register: loads the length (only while enabled) and restarts the
// envelope at 15.
void WriteLengthLoad(EnvelopeVoice& voice, uint8_t value);

// Squares.
void WriteSquareControl(SquareChannel& square, uint8_t value);
void WriteSquareSweep(SquareChannel& square, uint8_t value);
void WriteSquarePeriodLow(SquareChannel& square, uint8_t value);
void WriteSquarePeriodHigh(SquareChannel& square, uint8_t value);
void UpdateSquareMute(SquareChannel& square);
void ClockLengthAndSweep(SquareChannel& square);
void RenderSquare(SquareChannel& square, uint32_t n);
// Muted by its period or sweep, or its length run out: the square adds nothing.
inline bool SquareSilent(const SquareChannel& square) {
  return square.muted || square.lengthCounter == 0;
}
// Moves a sounding square's timer and duty step through n cycles: +level
// during the first highSteps of its 16 steps, -level during the rest, held in
// stretches of one level rather than step by step.
template <typename Sink>
inline void RunSquare(int32_t& timer, uint8_t& step, int32_t reload, uint8_t highSteps,
                      int32_t levelLeft, int32_t levelRight, uint32_t n, Sink& sink) {
  if (n == 0) return;
  // A timer at or below zero is reloaded at once.
  if (timer <= 0) {
    timer = reload;
    step = static_cast<uint8_t>((step + 1) & 15);
  }
  // In locals, apart from what the sink stores.
  int32_t t = timer;
  uint8_t s = step;
  const auto period = static_cast<uint32_t>(reload);
  // The last step of the stretch of one level under way, and its cycles.
  const auto lastStep = [&](bool high) { return high ? highSteps - 1u : 15u; };
  const auto stretchLeft = [&](bool high) {
    return static_cast<uint32_t>(t) + (lastStep(high) - s) * period;
  };
  // Moves the timer and step on by cycles, short of the stretch's end.
  const auto pass = [&](uint32_t cycles) {
    if (cycles < static_cast<uint32_t>(t)) {
      t -= static_cast<int32_t>(cycles);
    } else {
      const uint32_t past = cycles - static_cast<uint32_t>(t);
      s = static_cast<uint8_t>((s + 1 + past / period) & 15);
      t = reload - static_cast<int32_t>(past % period);
    }
  };
  if constexpr (Sink::kWalksSpaced) {
    // The level changes only where a stretch of high or low steps ends.
    const uint32_t lowSteps = 16u - highSteps;
    if (levelLeft == levelRight && highSteps > 0 && highSteps < 16 &&
        sink.TakesSpaced(std::min<uint32_t>(highSteps, lowSteps) * period)) {
      // The stretches alternate, and so does the level's sign.
      const bool high = s < highSteps;
      struct {
        uint32_t spacing, other;  // the stretch after the next change, and the one after that
        uint32_t crossed;
        uint32_t Cross(int32_t& level) {
          level = -level;
          ++crossed;
          std::swap(spacing, other);
          return other;
        }
      } schedule{(high ? lowSteps : highSteps) * period, (high ? highSteps : lowSteps) * period, 0};
      uint32_t toChange = stretchLeft(high);
      uint32_t stretch = toChange;  // from where the timer and step stand
      sink.WalkSpaced(n, high ? levelLeft : -levelLeft, toChange, schedule);
      if (schedule.crossed != 0) {
        // From the start of the stretch now under way.
        const bool highNow = high != ((schedule.crossed & 1) != 0);
        s = highNow ? 0 : highSteps;
        t = reload;
        stretch = schedule.other;
      }
      if (stretch != toChange) pass(stretch - toChange);
      timer = t;
      step = s;
      return;
    }
  }
  HoldStretches(sink, n, [&](int32_t& left, int32_t& right, uint32_t limit) {
    const bool high = s < highSteps;
    const uint32_t stretch = stretchLeft(high);
    left = high ? levelLeft : -levelLeft;
    right = high ? levelRight : -levelRight;
    if (limit < stretch) {
      pass(limit);
      return limit;
    }
    s = static_cast<uint8_t>((lastStep(high) + 1) & 15);
    t = reload;
    return stretch;
  });
  timer = t;
  step = s;
}

// Triangle and noise.
void WriteTriangleRegister(TriangleChannel& triangle, uint16_t address, uint8_t value);
// The period row is the engine's dmcRateRow, which picks the PAL rows of
// both the noise and the DMC tables.
void WriteNoiseRegister(NoiseChannel& noise, uint16_t address, uint8_t value, uint8_t periodRow);
inline void ClockLengthCounter(uint8_t& lengthCounter, uint8_t lengthEnabled) {
  if (lengthCounter != 0 && lengthEnabled) --lengthCounter;
}
void RenderTriangle(TriangleChannel& triangle, uint32_t n);
// With a counter run out, or an ultrasonic period, the waveform stands still
// and keeps sounding its current step.
inline bool TriangleStandsStill(const TriangleChannel& triangle) {
  return triangle.lengthCounter == 0 || triangle.linearCounter == 0 || triangle.period < 8;
}
// Moves a running triangle's timer and step through n cycles, holding the
// level of each step.
template <typename Sink>
inline void RunTriangle(int32_t& timer, uint8_t& step, int32_t reload, const int16_t* tableLeft,
                        const int16_t* tableRight, uint32_t n, Sink& sink) {
  // In locals, apart from what the sink stores.
  int32_t t = timer;
  uint8_t s = step;
  if constexpr (Sink::kWalksSpaced) {
    // The level may change at each step, and only there.
    if (t > 0 && sink.TakesSpaced(static_cast<uint32_t>(reload)) &&
        std::equal(tableLeft, tableLeft + 32, tableRight)) {
      struct {
        uint8_t step;
        const int16_t* table;
        uint32_t reload;
        uint32_t Cross(int32_t& level) {
          step = static_cast<uint8_t>((step + 1) & 31);
          level = table[step];
          return reload;
        }
      } schedule{s, tableLeft, static_cast<uint32_t>(reload)};
      auto toChange = static_cast<uint32_t>(t);
      sink.WalkSpaced(n, tableLeft[s], toChange, schedule);
      timer = static_cast<int32_t>(toChange);
      step = schedule.step;
      return;
    }
  }
  HoldStretches(sink, n, [&](int32_t& left, int32_t& right, uint32_t limit) {
    const uint32_t c = TimerSlice(t, limit);
    left = tableLeft[s];
    right = tableRight[s];
    t -= static_cast<int32_t>(c);
    if (t <= 0) {
      t = reload;
      s = static_cast<uint8_t>((s + 1) & 31);
    }
    return c;
  });
  timer = t;
  step = s;
}
void RenderNoise(NoiseChannel& noise, uint32_t n);
// The 16-bit register after one shift with the given tap: bit 15 leaves,
// and bit 0 takes the two bits it compared.
inline uint32_t NoiseShifted(uint32_t shiftRegister, uint8_t tap) {
  uint32_t shifted = (shiftRegister << 1) & 0xFFFF;
  if (((shifted ^ (shifted << tap)) & 0x8000) != 0) shifted |= 1;
  return shifted;
}
// One shift of the register at the timer's expiry, setting the output bit.
void ShiftNoise(NoiseChannel& noise);
// A sounding noise one timer event at a time, for periods that are long
// beside a sample. The events that keep the output bit are held together
// with it.
template <typename Sink>
void RunNoiseByEvents(NoiseChannel& noise, uint32_t n, Sink& sink) {
  const int32_t left = noise.tableLeft[noise.volume];
  const int32_t right = noise.tableRight[noise.volume];
  const int32_t period = noise.period;
  const uint8_t tap = noise.tapShift;
  // In locals, apart from what the sink stores.
  int32_t timer = noise.timer;
  uint32_t shiftRegister = noise.shiftRegister;
  uint8_t outputBit = noise.outputBit;
  HoldStretches(sink, n, [&](int32_t& levelLeft, int32_t& levelRight, uint32_t limit) {
    const uint8_t bit = outputBit;
    levelLeft = bit ? left : 0;
    levelRight = bit ? right : 0;
    uint32_t cycles = 0;
    for (;;) {
      const uint32_t c = TimerSlice(timer, limit - cycles);
      timer -= static_cast<int32_t>(c);
      cycles += c;
      if (timer > 0) break;  // the limit comes first
      // As ShiftNoise.
      timer += period;
      shiftRegister = NoiseShifted(shiftRegister, tap);
      outputBit = (shiftRegister & 0x8000) ? 0 : 1;
      if (outputBit != bit || cycles == limit) break;
    }
    return cycles;
  });
  noise.timer = timer;
  noise.shiftRegister = static_cast<uint16_t>(shiftRegister);
  noise.outputBit = outputBit;
}
// A register of zeros (left by a tap of 0) only shifts in zeros, so the
// output stays 1 and only the timer moves: by n cycles in RunSteadyNoiseTimer.
bool NoiseIsSteady(const NoiseChannel& noise);
void RunSteadyNoiseTimer(NoiseChannel& noise, uint32_t n);

// A running noise timer (timer and period above zero) n cycles on: a shift
// where it expires, the last possibly on the final cycle, and the timer left.
struct NoiseTimerRun {
  uint32_t shifts;
  int32_t timer;
};
inline NoiseTimerRun RunNoiseTimer(uint32_t timer, uint32_t period, uint32_t n) {
  if (n < timer) return {0, static_cast<int32_t>(timer - n)};
  return {1 + (n - timer) / period, static_cast<int32_t>(period - (n - timer) % period)};
}

// The shifts ShiftNoiseBits may make at once with a tap: as many as keep
// every bit fed back already in the register.
inline uint32_t NoiseBatch(uint8_t tap) { return tap < 15 ? 15u - tap : 1u; }

// m shifts at once, m <= NoiseBatch(tap): the bit shifted in at step j is
// bit 14 - j of r ^ (r << tap). Returns the m bits that passed through bit
// 14, the first shift's highest; the output bit after each shift is the
// inverse of its bit, and is left for the caller.
inline uint32_t ShiftNoiseBits(uint16_t& shiftRegister, uint32_t m, uint8_t tap) {
  const uint32_t r = shiftRegister;
  const uint32_t fedBack = r ^ (r << tap);
  const uint32_t mask = (1u << m) - 1;
  shiftRegister = static_cast<uint16_t>((r << m) | ((fedBack >> (15 - m)) & mask));
  return (r >> (15 - m)) & mask;
}

// DMC. The rate row is the engine's dmcRateRow.
void WriteDmcRegister(DmcChannel& dmc, uint16_t address, uint8_t value, uint8_t rateRow);
void StartOrStopDmc(DmcChannel& dmc, uint8_t enable);
// Returns the number of sample bytes fetched.
uint32_t RenderDmc(DmcChannel& dmc, uint32_t n);
// Neither playing nor gliding: the DMC holds its level.
inline bool DmcIsSteady(const DmcChannel& dmc) {
  return !dmc.active && (!dmc.DmcSmoothing || dmc.slewTarget == dmc.level);
}
void BuildTriNoiseGain(float* gain);

}  // namespace brimtone
