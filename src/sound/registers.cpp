#include "sound/expansion_voices.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/voices.h"

namespace brimtone {

namespace {

// Everything before the access is heard with the old settings.
int CatchUp(uint32_t cycle) { return cycle != sound.currentCycle ? SoundRenderTo(cycle) : 0; }

void WriteSquare(SquareChannel& square, int reg, uint8_t value) {
  switch (reg) {
    case 0:
      WriteSquareControl(square, value);
      return;
    case 1:
      WriteSquareSweep(square, value);
      break;
    case 2:
      WriteSquarePeriodLow(square, value);
      break;
    default:
      WriteSquarePeriodHigh(square, value);
      break;
  }
  UpdateSquareMute(square);
}

void Enable(EnvelopeVoice& voice, bool on) {
  voice.enabled = on ? 1 : 0;
  if (!on) voice.lengthCounter = 0;
}

void WriteEnables(uint8_t value) {
  Enable(sound.square1, value & 0x01);
  Enable(sound.square2, value & 0x02);
  sound.triangle.enabled = (value & 0x04) ? 1 : 0;
  if (!(value & 0x04)) sound.triangle.lengthCounter = 0;
  Enable(sound.noise, value & 0x08);
  sound.dmc.irqFlag = 0;
  StartOrStopDmc(sound.dmc, value & 0x10);
}

void WriteFrameCounter(uint8_t value) {
  sound.frameCountdown = sound.frameStepCycles;
  if (value & 0x80) {
    sound.sequencerLength = 4;
    sound.sequencerStep = 0;
    QuarterFrameClock();
  } else {
    sound.sequencerLength = 3;
    sound.sequencerStep = 4;
  }
  sound.frameIrqEnabled = (value & 0x40) ? 0 : 1;
  if (value & 0x40) sound.frameIrqFlag = 0;
}

void Write2A03(uint16_t address, uint8_t value) {
  if (address <= 0x4003) {
    WriteSquare(sound.square1, address & 3, value);
  } else if (address <= 0x4007) {
    WriteSquare(sound.square2, address & 3, value);
  } else if (address <= 0x400B) {
    WriteTriangleRegister(sound.triangle, address, value);
  } else if (address <= 0x400F) {
    WriteNoiseRegister(sound.noise, address, value);
  } else if (address <= 0x4013) {
    WriteDmcRegister(sound.dmc, address, value, sound.dmcRateRow);
  } else if (address == 0x4015) {
    WriteEnables(value);
  } else if (address == 0x4017) {
    WriteFrameCounter(value);
  }
}

uint8_t ReadStatus() {
  uint8_t status = 0;
  if (sound.square1.lengthCounter) status |= 0x01;
  if (sound.square2.lengthCounter) status |= 0x02;
  if (sound.triangle.lengthCounter) status |= 0x04;
  if (sound.noise.lengthCounter) status |= 0x08;
  if (sound.dmc.active) status |= 0x10;
  if (sound.frameIrqFlag) status |= 0x40;
  if (sound.dmc.irqFlag) status |= 0x80;
  sound.frameIrqFlag = 0;
  return status;
}

}  // namespace

int SoundWrite(uint16_t address, uint8_t value, uint32_t cycle) {
  const int stall = CatchUp(cycle);
  if (address >= 0x4000 && address <= 0x4017) {
    Write2A03(address, value);
    return stall;
  }
  switch (sound.expansionChip) {
    case kChipVrc6:
      Vrc6Write(address, value);
      break;
    case kChipMmc5:
      if (address >= 0x5000 && address <= 0x5015) WriteMmc5Register(address, value);
      break;
    case kChipN163:
      N163Write(address, value);
      break;
    default:
      break;
  }
  return stall;
}

int SoundRead(uint16_t address, uint8_t* value, uint32_t cycle) {
  const int stall = CatchUp(cycle);
  switch (address) {
    case 0x4015:
      *value = ReadStatus();
      break;
    case 0x4017:
      *value = static_cast<uint8_t>((*value & 0x3F) | (sound.sequencerLength == 4 ? 0x80 : 0) |
                                    (sound.frameIrqEnabled ? 0 : 0x40));
      break;
    case 0x4800:
      if (sound.expansionChip == kChipN163) N163Read(address, value);
      break;
    default:
      *value = static_cast<uint8_t>(address >> 8);
      break;
  }
  return stall;
}

}  // namespace brimtone
