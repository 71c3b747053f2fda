/*
 * Treats an FDS file's RAM as eight 4 KB windows and fills them by copying banks out of romImage.
 * Because they are copies, CPU writes change the RAM and never the image, and FillFdsRam can
 * restore the starting contents.
 */
#include "machine/fds_memory.h"

#include <cstring>

#include "machine/machine_state.h"
#include "machine/rom_image.h"

namespace brimtone {

namespace {

constexpr int kFirstRamPage = 6;  // $6000
constexpr int kRamPages = 8;      // $6000-$DFFF

// The 4 KB of RAM at page (6..13).
uint8_t* RamWindow(int page) {
  return page < 8 ? machine.sram + (page - 6) * kRomBankBytes
                  : machine.fdsRam + (page - 8) * kRomBankBytes;
}

const uint8_t* Bank(int bank) { return machine.romImage + bank * kRomBankBytes; }

// The bank a bank-switched file starts with at the page.
int InitialBankAt(const NsfHeader& header, int page) {
  // Page 6 reads bankInit[6], while page 8 reads bankInit[0].
  const int bank = page < 8 ? header.bankInit[page] : header.bankInit[page - 8];
  return bank < machine.bankCount ? bank : 0;
}

}  // namespace

void FillFdsRam() {
  const NsfHeader& header = machine.header;
  const bool switched = IsBankSwitched(header);
  const int loadPage = Le16(header.loadAddress) >> 12;
  for (int page = kFirstRamPage; page < kFirstRamPage + kRamPages; ++page) {
    uint8_t* window = RamWindow(page);
    // Unswitched, a file loading at $8000 has loadPage 8: page 6 gives bank -2 and is zeroed, page
    // 8 gives bank 0.
    const int bank = switched ? InitialBankAt(header, page) : page - loadPage;
    if (machine.romImage != nullptr && bank >= 0 && bank < machine.bankCount) {
      std::memcpy(window, Bank(bank), kRomBankBytes);
    } else {
      std::memset(window, 0, kRomBankBytes);
    }
  }
  for (int slot = 0; slot < 6; ++slot) SetBankSlot(slot, RamWindow(8 + slot));
}

void CopyFdsBank(uint16_t address, int bank) {
  // $5FF8 is two past the first register, so it serves page 8, $8000.
  const int page = kFirstRamPage + (address - kFirstFdsBankRegister);
  if (machine.romImage != nullptr) std::memcpy(RamWindow(page), Bank(bank), kRomBankBytes);
}

void WriteFdsRam(uint16_t address, uint8_t value) { machine.fdsRam[address - 0x8000] = value; }

}  // namespace brimtone
