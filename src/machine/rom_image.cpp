/*
 * Sizes, allocates and frees the machine's single ROM image, keeping its pointer, capacity, bank
 * count and bank slots in step whenever it is replaced.
 */
#include "machine/rom_image.h"

#include <new>

#include "machine/machine_state.h"
#include "sound/sound_engine.h"

namespace brimtone {
namespace {

uint8_t* AllocateWithNew(std::size_t bytes) { return new (std::nothrow) uint8_t[bytes]; }

RomAllocator romAllocator = AllocateWithNew;

}  // namespace

int64_t RomImageBytes(uint16_t loadAddress, int64_t dataBytes) {
  // Returning early keeps the sums below from overflowing, and the extra byte makes
  // ReserveRomImage refuse the size.
  if (dataBytes > kMaxRomImageBytes) return kMaxRomImageBytes + 1;
  // Load address 0x8080 with 5000 bytes needs 128 + 5000 = 5128, rounded up to 8192.
  const int64_t need = (loadAddress & (kRomBankBytes - 1)) + dataBytes;
  return (need + kRomBankBytes - 1) / kRomBankBytes * kRomBankBytes;
}

bool ReserveRomImage(int64_t bytes) {
  if (bytes <= machine.romCapacity) return true;
  ReleaseRomImage();
  // The old image is already released here, so an oversized request loses it too.
  if (bytes > kMaxRomImageBytes) return false;
  machine.romImage = romAllocator(static_cast<std::size_t>(bytes));
  if (!machine.romImage) return false;
  machine.romCapacity = static_cast<int32_t>(bytes);
  machine.bankCount = machine.romCapacity / kRomBankBytes;
  return true;
}

void ReleaseRomImage() {
  machine.romCapacity = 0;
  machine.bankCount = 0;
  delete[] machine.romImage;
  machine.romImage = nullptr;
  for (int slot = 0; slot < kBankSlotCount; ++slot) SetBankSlot(slot, nullptr);
}

void SetRomAllocator(RomAllocator allocator) {
  romAllocator = allocator ? allocator : AllocateWithNew;
}

}  // namespace brimtone
