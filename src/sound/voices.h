#pragma once

#include <cstdint>

#include "sound/sound_state.h"

// Operations on the engine's own voices: register writes, frame-sequencer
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
void ClockEnvelope(EnvelopeVoice& voice);

// Squares.
void WriteSquareControl(SquareChannel& square, uint8_t value);
void WriteSquareSweep(SquareChannel& square, uint8_t value);
void WriteSquarePeriodLow(SquareChannel& square, uint8_t value);
void WriteSquarePeriodHigh(SquareChannel& square, uint8_t value);
void UpdateSquareMute(SquareChannel& square);
void ClockLengthAndSweep(SquareChannel& square);
void RenderSquare(SquareChannel& square, uint32_t n);

// Triangle and noise.
void WriteTriangleRegister(TriangleChannel& triangle, uint16_t address, uint8_t value);
void WriteNoiseRegister(NoiseChannel& noise, uint16_t address, uint8_t value);
void ClockLinearCounter(TriangleChannel& triangle);
inline void ClockLengthCounter(uint8_t& lengthCounter, uint8_t lengthEnabled) {
  if (lengthCounter != 0 && lengthEnabled) --lengthCounter;
}
void RenderTriangle(TriangleChannel& triangle, uint32_t n);
void RenderNoise(NoiseChannel& noise, uint32_t n);
// A register of zeros (left by a tap of 0) only shifts in zeros, so the
// output stays 1 and only the timer moves: by n cycles in RunSteadyNoiseTimer.
bool NoiseIsSteady(const NoiseChannel& noise);
void RunSteadyNoiseTimer(NoiseChannel& noise, uint32_t n);

// DMC. The rate row is the engine's dmcRateRow.
void WriteDmcRegister(DmcChannel& dmc, uint16_t address, uint8_t value, uint8_t rateRow);
void StartOrStopDmc(DmcChannel& dmc, uint8_t enable);
// Returns the number of sample bytes fetched.
uint32_t RenderDmc(DmcChannel& dmc, uint32_t n);
void BuildTriNoiseGain(float* gain);

// Frame sequencer.
void QuarterFrameClock();  // envelopes and the linear counter
void HalfFrameClock();     // length counters and sweeps
void FrameSequencerStep();

// MMC5: registers $5000-$5015 and the PCM voice.
void WriteMmc5Register(uint16_t address, uint8_t value);
void RenderMmc5Pcm(Mmc5Pcm& pcm, uint32_t n);

}  // namespace brimtone
