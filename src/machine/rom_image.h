#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine_state.h"
#include "sound/sound_engine.h"

namespace brimtone {

constexpr int kRomBankBytes = 4096;
constexpr int kBankSlotCount = 8;  // $8000-$FFFF in 4 KB slots
// romCapacity is a signed 32-bit count, so no image may be larger.
constexpr int64_t kMaxRomImageBytes = INT32_MAX / kRomBankBytes * kRomBankBytes;

// Whole banks that hold dataBytes placed at the load address's offset within
// its bank. Data too large for any image gives kMaxRomImageBytes + 1.
int64_t RomImageBytes(uint16_t loadAddress, int64_t dataBytes);

// Makes machine.romImage at least `bytes` long, a multiple of kRomBankBytes.
// The image never shrinks; a larger size first releases the present image.
// False when the memory cannot be had: the machine then has no image at all.
bool ReserveRomImage(int64_t bytes);

// Frees the image and forgets every bank pointer into it, in the machine and
// in the sound engine, so that nothing can read the freed memory.
void ReleaseRomImage();

// Shows bank (4 KB of the image, or none) in a slot: to the CPU through the
// machine's slot and to the DMC through the engine's bank pointer, which must
// never differ.
inline void SetBankSlot(int slot, const uint8_t* bank) {
  machine.bankSlots[slot] = bank;
  SoundSetBankPointer(slot, bank);
}

// Allocates the image: new (std::nothrow) unless replaced. A replacement
// returns memory from new[] or nullptr; passing nullptr restores the default.
using RomAllocator = uint8_t* (*)(std::size_t bytes);
void SetRomAllocator(RomAllocator allocator);

}  // namespace brimtone
