#include "sound/s5b/s5b.h"

#include <algorithm>
#include <cmath>

#include "sound/render/level_sink.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/s5b/s5b_run.h"

namespace brimtone {

S5bChip s5bChip;

namespace {

// The bits each register keeps; the rest are unused. $07's top two bits
// are the I/O ports' directions, kept as written.
constexpr uint8_t kRegisterBits[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                       0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

// Loudness of DAC level L against level 31: 1.5 dB a step, levels 0 and 1
// silent. How the chip's curve runs near the bottom is not documented; the
// ideal law is taken down to level 2.
double DacAmplitude(int level) {
  if (level < 2) return 0.0;
  return std::pow(10.0, -1.5 * (kS5bLevels - 1 - level) / 20.0);
}

void BuildLogTable(int16_t* table, int16_t gain) {
  for (int level = 0; level < kS5bLevels; ++level) {
    table[level] = static_cast<int16_t>(std::trunc(gain * DacAmplitude(level)));
  }
}

}  // namespace

uint32_t S5bCount(uint16_t& count, uint32_t period, uint32_t ticks) {
  const uint32_t first = S5bTicksToAction(count, period);
  if (ticks < first) {
    count = static_cast<uint16_t>(count + ticks);
    return 0;
  }
  const uint32_t after = ticks - first;
  // Mostly the generator acts once, at the end of the ticks.
  if (after < period) {
    count = static_cast<uint16_t>(after);
    return 1;
  }
  count = static_cast<uint16_t>(after % period);
  return 1 + after / period;
}

namespace {

// The noise register is a linear map of itself over GF(2): column[k][j] is
// where 2^k shifts take the register holding bit j alone, so that n shifts
// cost one pass over n's bits instead of n shifts.
constexpr int kNoiseBits = 17;
constexpr uint32_t kNoiseCycle = (1u << kNoiseBits) - 1;  // states before it repeats

struct NoiseJumps {
  uint32_t column[kNoiseBits][kNoiseBits];

  static uint32_t Apply(const uint32_t* columns, uint32_t state) {
    uint32_t out = 0;
    for (int j = 0; j < kNoiseBits; ++j) {
      if (state & (1u << j)) out ^= columns[j];
    }
    return out;
  }

  NoiseJumps() {
    for (int j = 0; j < kNoiseBits; ++j) {
      S5bChip one{};
      one.noiseShift = 1u << j;
      S5bShiftNoise(one);
      column[0][j] = one.noiseShift;
    }
    for (int k = 1; k < kNoiseBits; ++k) {
      for (int j = 0; j < kNoiseBits; ++j) column[k][j] = Apply(column[k - 1], column[k - 1][j]);
    }
  }
};

// Short runs are shifted one by one.
constexpr uint32_t kShiftsByJump = 48;

void ShiftNoise(S5bChip& chip, uint32_t shifts) {
  if (shifts == 0) return;
  if (shifts < kShiftsByJump) {
    for (; shifts != 0; --shifts) S5bShiftNoise(chip);
    return;
  }
  static const NoiseJumps jumps;
  shifts %= kNoiseCycle;
  uint32_t state = chip.noiseShift;
  for (int k = 0; shifts != 0; ++k, shifts >>= 1) {
    if (shifts & 1) state = NoiseJumps::Apply(jumps.column[k], state);
  }
  chip.noiseShift = state;
  // The last bit shifted in.
  chip.noiseOut = static_cast<uint8_t>(state & 1);
}

}  // namespace

void S5bStepEnvelope(S5bChip& chip, uint32_t steps) {
  while (steps != 0 && !chip.envelopeHolding) {
    const uint32_t take = std::min<uint32_t>(steps, kS5bLevels - chip.envelopeStep);
    steps -= take;
    chip.envelopeStep = static_cast<uint8_t>(chip.envelopeStep + take);
    if (chip.envelopeStep < kS5bLevels) {
      chip.envelopeLevel =
          static_cast<uint8_t>(chip.envelopeRising ? chip.envelopeStep : 31 - chip.envelopeStep);
      return;
    }
    // The ramp's 32 steps are taken.
    chip.envelopeStep = 0;
    const uint8_t shape = chip.regs[13];
    const bool alternate = (shape & kS5bShapeAlternate) != 0;
    if ((shape & kS5bShapeContinue) == 0) {
      chip.envelopeHolding = 1;
      chip.envelopeLevel = 0;
    } else if (shape & kS5bShapeHold) {
      // The ramp's last level, or with alternate set its opposite.
      chip.envelopeHolding = 1;
      chip.envelopeLevel = (chip.envelopeRising != 0) != alternate ? 31 : 0;
    } else {
      if (alternate) chip.envelopeRising ^= 1;
      chip.envelopeLevel = chip.envelopeRising ? 0 : 31;
    }
  }
}

void S5bPayNoise(S5bChip& chip) {
  ShiftNoise(chip, chip.noiseOwed);
  chip.noiseOwed = 0;
}

void S5bTick(S5bChip& chip, uint32_t ticks, bool noiseHeard, unsigned parts) {
  for (int c = 0; c < kS5bChannels; ++c) {
    if ((parts & (1u << c)) == 0) continue;
    if (S5bCount(chip.toneCount[c], S5bTonePeriod(chip, c), ticks) & 1) chip.toneOut[c] ^= 1;
  }
  if (parts & kS5bEnvelopePart) {
    S5bStepEnvelope(chip, S5bCount(chip.envelopeCount, S5bEnvelopePeriod(chip), ticks));
  }
  if ((parts & kS5bNoisePart) == 0) return;
  const uint32_t noiseTicks = (chip.noiseHalf + ticks) >> 1;
  chip.noiseHalf = static_cast<uint8_t>((chip.noiseHalf + ticks) & 1);
  const uint32_t shifts = S5bCount(chip.noiseCount, S5bNoisePeriod(chip), noiseTicks);
  if (noiseHeard) {
    ShiftNoise(chip, chip.noiseOwed + shifts);
    chip.noiseOwed = 0;
  } else {
    // The register repeats itself every kNoiseCycle shifts.
    chip.noiseOwed += shifts;
    if (chip.noiseOwed >= kNoiseCycle) chip.noiseOwed %= kNoiseCycle;
  }
}

// The power-on state is not documented: everything starts at zero (all
// tones and noise enabled, every volume 0, so silent), the tone outputs
// low, the envelope holding level 0, the noise register at 1, the divider a
// whole tick from its next and the noise's first count on the second tick.
void S5bResetChip(S5bChip& chip) {
  S5bVoice voices[kS5bChannels];
  for (int c = 0; c < kS5bChannels; ++c) voices[c] = chip.voice[c];
  chip = S5bChip{};
  for (int c = 0; c < kS5bChannels; ++c) {
    chip.voice[c] = voices[c];
    chip.voice[c].sumLeft = 0;
    chip.voice[c].sumRight = 0;
  }
  chip.tickCountdown = kS5bTickCycles;
  chip.noiseShift = 1;
  chip.noiseOut = 1;
  chip.envelopeHolding = 1;
}

void S5bWriteRegister(S5bChip& chip, uint8_t reg, uint8_t value) {
  reg &= 0x0F;
  chip.regs[reg] = value & kRegisterBits[reg];
  if (reg != 13) return;
  // Any shape write restarts the envelope: a new ramp from its first step.
  // Whether the period's count restarts too is not documented; it does
  // here, so a restarted ramp's first step lasts a whole period.
  chip.envelopeStep = 0;
  chip.envelopeCount = 0;
  chip.envelopeHolding = 0;
  chip.envelopeRising = (value & kS5bShapeAttack) ? 1 : 0;
  chip.envelopeLevel = chip.envelopeRising ? 0 : 31;
}

void S5bReset() { S5bResetChip(s5bChip); }

void S5bWritePort(S5bChip& chip, uint16_t address, uint8_t value) {
  if (address == kS5bAddressPort) {
    // A nonzero high nibble selects no register of the chip's: the data
    // port then writes nothing until the next address write.
    chip.address = value & 0x0F;
    chip.locked = (value & 0xF0) != 0;
  } else if (address == kS5bDataPort && !chip.locked) {
    S5bWriteRegister(chip, chip.address, value);
  }
}

WriteOwner S5bOwnerOf(uint16_t address) {
  return address == kS5bAddressPort || address == kS5bDataPort ? WriteOwner::kS5b
                                                               : WriteOwner::kNone;
}

void S5bWrite(uint16_t address, uint8_t value) { S5bWritePort(s5bChip, address, value); }

void RenderS5b(uint32_t cycles) {
  SumSink sinks[kS5bChannels] = {SumsOf(s5bChip.voice[0]), SumsOf(s5bChip.voice[1]),
                                 SumsOf(s5bChip.voice[2])};
  SumSink* const pointers[kS5bChannels] = {&sinks[0], &sinks[1], &sinks[2]};
  RunS5b(s5bChip, cycles, pointers);
}

void BuildS5bTables(int voice, int16_t gainLeft, int16_t gainRight) {
  if (voice < 0 || voice >= kS5bChannels) return;
  BuildLogTable(s5bChip.voice[voice].tableLeft, gainLeft);
  BuildLogTable(s5bChip.voice[voice].tableRight, gainRight);
}

}  // namespace brimtone
