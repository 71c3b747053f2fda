/*
 * Turns register writes into the state of a square voice, clocks its length and sweep, and adds
 * its output to the voice's sums. Writers store decoded fields, the clock bends the period from
 * them, and rendering reads the result. The muted flag derives from period, negate and shift, so
 * UpdateSquareMute must follow a change to any of them.
 */
#include "sound/apu/voice_tables.h"
#include "sound/apu/voices.h"

namespace brimtone {

void WriteEnvelopeControl(EnvelopeVoice& voice, uint8_t value) {
  voice.envelopeLoop = value & 0x20;
  voice.lengthEnabled = (value & 0x20) ? 0 : 1;
  voice.envelopeEnabled = (value & 0x10) ? 0 : 1;
  if (voice.envelopeEnabled) {
    voice.envelopePeriod = value & 15;
    // The decay level is kept apart from the volume, so leaving constant volume resumes from it.
    voice.volume = voice.decayLevel;
  } else {
    // Constant volume keeps the envelope period it had.
    voice.volume = value & 15;
  }
}

void WriteLengthLoad(EnvelopeVoice& voice, uint8_t value) {
  if (voice.enabled) voice.lengthCounter = LengthTable[value >> 3];
  voice.decayLevel = 15;
  if (voice.envelopeEnabled) voice.volume = 15;
}

void WriteSquareControl(SquareChannel& square, uint8_t value) {
  square.dutySteps = DutyTable[value >> 6];
  WriteEnvelopeControl(square, value);
}

void WriteSquareSweep(SquareChannel& square, uint8_t value) {
  square.sweepEnabled = value & 0x80;
  square.sweepPeriod = (value >> 4) & 7;
  square.sweepNegate = value & 0x08;
  square.sweepShift = value & 7;
}

void WriteSquarePeriodLow(SquareChannel& square, uint8_t value) {
  square.period = static_cast<uint16_t>((square.period & 0x700) | value);
}

void WriteSquarePeriodHigh(SquareChannel& square, uint8_t value) {
  square.period = static_cast<uint16_t>((square.period & 0xFF) | ((value & 7) << 8));
  WriteLengthLoad(square, value);
}

void UpdateSquareMute(SquareChannel& square) {
  if (square.period < 8) {
    // The sweep's target counts even with the sweep disabled: period 0x600 at shift 1 gives 0x900
    // and mutes.
    square.muted = 1;
  } else if (!square.sweepNegate && square.period + (square.period >> square.sweepShift) >= 0x800) {
    square.muted = 1;
  } else {
    square.muted = 0;
  }
}

void ClockLengthAndSweep(SquareChannel& square) {
  // A run-out length freezes the sweep and its divider too.
  if (square.lengthCounter == 0) return;
  if (square.lengthEnabled) --square.lengthCounter;
  if (!square.sweepEnabled || square.muted || square.sweepShift == 0) return;
  if (square.sweepDivider != 0) {
    --square.sweepDivider;
    return;
  }
  // A sweep period of 3 bends the pitch on every fourth clock that gets this far.
  square.sweepDivider = square.sweepPeriod;
  const int delta = square.period >> square.sweepShift;
  if (square.sweepNegate) {
    square.period = static_cast<uint16_t>(square.period - delta - square.negateAdjust);
  } else {
    square.period = static_cast<uint16_t>(square.period + delta);
  }
  UpdateSquareMute(square);
}

void RenderSquare(SquareChannel& square, uint32_t n) {
  // A silent square keeps its timer and duty step where they stood.
  if (SquareSilent(square) || n == 0) return;
  SumSink sink = SumsOf(square);
  RunSquare(square.timer, square.step, square.period + 1, square.dutySteps,
            square.tableLeft[square.volume], square.tableRight[square.volume], n, sink);
}

}  // namespace brimtone
