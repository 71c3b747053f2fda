#include "sound/vrc7/vrc7.h"

#include <algorithm>
#include <cmath>

#include "sound/level_tables.h"
#include "sound/render/level_sink.h"
#include "sound/sound_state.h"
#include "sound/vrc7/vrc7_voices.h"

namespace brimtone {

Vrc7Voices vrc7Voices;

void Vrc7Reset() {
  Vrc7ClearChip(vrc7Voices.chip);
  vrc7Voices.chip.cyclesToTick = Vrc7NextTickCycles(vrc7Voices);
  for (Vrc7Voice& voice : vrc7Voices.voice) voice.sumLeft = voice.sumRight = 0;
}

WriteOwner Vrc7OwnerOf(uint16_t address) {
  return address == kVrc7AddressPort || address == kVrc7DataPort || address == kVrc7ControlPort
             ? WriteOwner::kVrc7
             : WriteOwner::kNone;
}

// NSF code uses exactly these ports; the cartridge's mirrors of them are not
// decoded. The chip wants 6 CPU cycles after a select and 42 after a data
// write before the next; every write is applied as it comes. $E000 is the cartridge's control
// register: of its bits only the sound reset (bit 6) concerns the sound.
void Vrc7Write(uint16_t address, uint8_t value) {
  Vrc7Chip& chip = vrc7Voices.chip;
  ++vrc7Voices.writes;
  if (address == kVrc7ControlPort) {
    Vrc7SetSilenced(chip, (value & 0x40) != 0);
  } else if (chip.silenced != 0) {
    return;
  } else if (address == kVrc7AddressPort) {
    chip.address = value;
  } else if (address == kVrc7DataPort) {
    Vrc7WriteRegister(chip, chip.address, value);
  }
}

// The six levels hold from one chip sample to the next. A chip at rest
// holds output 0 on every channel through the whole span, and its samples
// only count.
void RenderVrc7(uint32_t cycles) {
  Vrc7Chip& chip = vrc7Voices.chip;
  if (Vrc7AtRest(chip)) {
    for (int k = 0; k < kVrc7Channels; ++k) {
      Vrc7Voice& voice = vrc7Voices.voice[k];
      SumsOf(voice).Hold(Vrc7Level(voice.tableLeft, chip, k), Vrc7Level(voice.tableRight, chip, k),
                         cycles);
    }
    for (; cycles >= chip.cyclesToTick; chip.cyclesToTick = Vrc7NextTickCycles(vrc7Voices)) {
      cycles -= chip.cyclesToTick;
      Vrc7CountSample(chip);
    }
    chip.cyclesToTick -= cycles;
    return;
  }
  while (cycles != 0) {
    const uint32_t m = cycles < chip.cyclesToTick ? cycles : chip.cyclesToTick;
    for (int k = 0; k < kVrc7Channels; ++k) {
      Vrc7Voice& voice = vrc7Voices.voice[k];
      SumsOf(voice).Hold(Vrc7Level(voice.tableLeft, chip, k), Vrc7Level(voice.tableRight, chip, k),
                         m);
    }
    cycles -= m;
    chip.cyclesToTick -= m;
    if (chip.cyclesToTick == 0) {
      Vrc7Tick(chip);
      chip.cyclesToTick = Vrc7NextTickCycles(vrc7Voices);
    }
  }
}

// The chip runs from its own resonator, not from the CPU: 3579545 Hz, 72
// clocks a sample, twice the NTSC CPU clock, so an NTSC chip sample is 36
// CPU cycles and a PAL one 33.44.
void SetVrc7Clock(float cpuClock) {
  constexpr double kChipSampleRate = 3579545.0 / 72.0;
  const double cycles = std::round(cpuClock / kChipSampleRate * 65536.0);
  vrc7Voices.cyclesPerTick =
      static_cast<uint32_t>(std::clamp(cycles, 65536.0, 65536.0 * 65536.0 - 1));
}

void BuildVrc7Tables(int voice, int32_t gainLeft, int32_t gainRight) {
  if (voice < 0 || voice >= kVrc7Channels) return;
  static_assert(kVrc7LevelCentre == kVrc7Levels / 2);
  Vrc7Voice& v = vrc7Voices.voice[voice];
  BuildCentredTables(v.tableLeft, v.tableRight, kVrc7Levels, gainLeft, gainRight);
}

}  // namespace brimtone
