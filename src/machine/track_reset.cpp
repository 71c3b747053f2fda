#include "machine/track_reset.h"

#include <cstring>

#include "machine/fds_memory.h"
#include "machine/interrupt_sources.h"
#include "machine/interrupt_stub.h"
#include "machine/machine_state.h"
#include "machine/rom_image.h"
#include "sound/sound_engine.h"

namespace brimtone {
namespace {

// page5 offsets 0-15 hold the DriverStub and stay as they are, and for a
// file with a non-returning INIT 16-31 too, the player's interrupt code.
constexpr int kPage5Kept = 16;

// Bank numbers outside the image select bank 0.
int InitialBank(int slot) {
  const NsfHeader& header = machine.header;
  int bank;
  if (IsBankSwitched(header)) {
    bank = header.bankInit[slot];
  } else {
    bank = 8 - (Le16(header.loadAddress) >> 12) + slot;
  }
  return bank < 0 || bank >= machine.bankCount ? 0 : bank;
}

}  // namespace

void ResetTrack() {
  std::memset(machine.ram, 0, sizeof machine.ram);
  std::memset(machine.sram, 0, sizeof machine.sram);
  const int kept =
      (Nsf2Flags(machine.header) & kNsf2NonReturningInit) ? kInterruptStubEnd : kPage5Kept;
  std::memset(machine.page5 + kept, 0, sizeof machine.page5 - kept);

  SoundSetCycle(0);
  SoundSetConsoleDmc((Nsf2Flags(machine.header) & kNsf2Irqs) != 0);
  SoundWrite(0x4015, 0x00, 0);
  SoundWrite(0x4015, 0x0F, 0);
  SoundWrite(0x4017, 0x00, 0);
  // A file that may use IRQs starts with the frame IRQ off, until it asks
  // for it itself.
  if (Nsf2Flags(machine.header) & kNsf2Irqs) SoundWrite(0x4017, 0x40, 0);
  if (machine.expansion & kFdsExpansion) {
    // As the disk BIOS leaves the chip: volume envelope off at gain 0, the
    // envelopes' master speed at $E8.
    SoundWrite(0x4080, 0x80, 0);
    SoundWrite(0x408A, 0xE8, 0);
  }

  for (int slot = 0; slot < kBankSlotCount; ++slot) {
    SetBankSlot(slot, machine.romImage != nullptr
                          ? machine.romImage + InitialBank(slot) * kRomBankBytes
                          : nullptr);
  }
  // The FDS's RAM is cleared and filled after sram's clearing above.
  if (machine.expansion & kFdsExpansion) FillFdsRam();

  ResetInterruptSources();
  machine.nmiLevel = false;
  machine.pBeforeFlagChange = 0x04;

  machine.a = machine.currentTrack;
  machine.x = IsPalOnly(machine.header) ? 1 : 0;  // the region INIT plays in
  // A non-returning INIT is called twice, first with Y = $80.
  if (Nsf2Flags(machine.header) & kNsf2NonReturningInit) machine.y = 0x80;
  machine.pc = 0x5000;
  machine.sp = 0xFF;
  machine.p = 0x04;
}

}  // namespace brimtone
