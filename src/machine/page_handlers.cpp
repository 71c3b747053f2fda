#include "machine/page_handlers.h"

#include <cstddef>

#include "machine/expansion_chips.h"
#include "machine/fds_memory.h"
#include "machine/machine_state.h"
#include "machine/rom_image.h"
#include "sound/sound_engine.h"

namespace brimtone {
namespace {

constexpr uint16_t kFirstStoredPage5Address = 0x5200;
constexpr uint16_t kMmc5MultiplierLow = 0x5205;
constexpr uint16_t kMmc5MultiplierHigh = 0x5206;

}  // namespace

void InstallPageHandlers(uint8_t expansion) {
  machine.expansion = expansion;
  for (int page = 8; page < 16; ++page) {
    machine.readHandlers[page] = ReadRomBank;
    machine.writeHandlers[page] = WriteIgnored;
  }
  for (int page = 0; page < 2; ++page) {
    machine.readHandlers[page] = ReadRam;
    machine.writeHandlers[page] = WriteRam;
  }
  for (int page = 2; page < 4; ++page) {
    machine.readHandlers[page] = ReadOpenBus;
    machine.writeHandlers[page] = WriteIgnored;
  }
  machine.readHandlers[4] = ReadSoundPort;
  machine.writeHandlers[4] = WriteSoundPort;
  machine.readHandlers[5] = ReadPage5;
  machine.writeHandlers[5] = WritePage5;
  for (int page = 6; page < 8; ++page) {
    machine.readHandlers[page] = ReadSram;
    machine.writeHandlers[page] = WriteSram;
  }
  // Every chip named routes its pages; the engine decodes the exact ports
  // and ignores the rest of each page.
  if (expansion & kVrc6Expansion) {
    for (int page = 9; page < 12; ++page) machine.writeHandlers[page] = WriteSoundPort;
  }
  if (expansion & kVrc7Expansion) {
    machine.writeHandlers[9] = WriteSoundPort;   // $9010, $9030
    machine.writeHandlers[14] = WriteSoundPort;  // $E000, the sound reset
  }
  if (expansion & kNamco163Expansion) machine.writeHandlers[15] = WriteSoundPort;
  if (expansion & kSunsoft5bExpansion) {
    machine.writeHandlers[12] = WriteSoundPort;  // $C000, the address port
    machine.writeHandlers[14] = WriteSoundPort;  // $E000, the data port
  }
  // The FDS's RAM takes the writes of its pages; where another chip routes
  // a page, a write to one of that chip's ports goes to the chip alone.
  if (expansion & kFdsExpansion) {
    for (int page = 8; page < 14; ++page) {
      machine.writeHandlers[page] =
          machine.writeHandlers[page] == WriteSoundPort ? WriteFdsRamOrPort : WriteFdsRam;
    }
  }
}

uint8_t ReadOpenBus(uint16_t address) { return static_cast<uint8_t>(address >> 8); }

void WriteIgnored(uint16_t, uint8_t) {}

// The engine renders up to the access first; the DMC fetches it makes on the
// way take bus cycles from the CPU, so they are added to its time.
uint8_t ReadSoundPort(uint16_t address) {
  if (soundReadWatch != nullptr) soundReadWatch(address);
  uint8_t value = 0;
  machine.cycleCount += static_cast<uint32_t>(SoundRead(address, &value, machine.cycleCount));
  return value;
}

void WriteSoundPort(uint16_t address, uint8_t value) {
  if (soundWriteWatch != nullptr) soundWriteWatch(address, value);
  machine.cycleCount += static_cast<uint32_t>(SoundWrite(address, value, machine.cycleCount));
}

void WriteFdsRamOrPort(uint16_t address, uint8_t value) {
  if (SoundDecodes(address)) {
    WriteSoundPort(address, value);
  } else {
    WriteFdsRam(address, value);
  }
}

uint8_t ReadPage5(uint16_t address) {
  if (machine.expansion & kMmc5Expansion) {
    if (address == kMmc5MultiplierLow) return static_cast<uint8_t>(machine.mmc5Product);
    if (address == kMmc5MultiplierHigh) return static_cast<uint8_t>(machine.mmc5Product >> 8);
  }
  return machine.page5[address & 0x0FFF];
}

void WritePage5(uint16_t address, uint8_t value) {
  // $5000-$51FF is never stored, so the driver stub at $5000 survives any
  // program; on MMC5 the range holds its sound registers.
  if (address < kFirstStoredPage5Address) {
    if (machine.expansion & kMmc5Expansion) WriteSoundPort(address, value);
    return;
  }
  machine.page5[address & 0x0FFF] = value;
  if ((machine.expansion & kMmc5Expansion) &&
      (address == kMmc5MultiplierLow || address == kMmc5MultiplierHigh)) {
    machine.mmc5Product = static_cast<uint16_t>(machine.page5[kMmc5MultiplierLow & 0x0FFF] *
                                                machine.page5[kMmc5MultiplierHigh & 0x0FFF]);
  }
  // Out-of-range bank numbers keep the slot's bank; the register still reads back the byte.
  if ((machine.expansion & kFdsExpansion) && address >= kFirstFdsBankRegister &&
      address < kFirstFdsBankRegister + 8) {
    if (value < machine.bankCount) CopyFdsBank(address, value);
  } else if (address >= kFirstBankRegister && value < machine.bankCount) {
    const int slot = address & 7;
    SetBankSlot(slot, machine.romImage + value * kRomBankBytes);
  }
}

uint8_t ReadSram(uint16_t address) { return machine.sram[address & 0x1FFF]; }

void WriteSram(uint16_t address, uint8_t value) { machine.sram[address & 0x1FFF] = value; }

}  // namespace brimtone
