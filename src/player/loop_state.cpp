#include "player/loop_state.h"

#include <cstring>

#include "machine/expansion_chips.h"
#include "machine/fds_memory.h"
#include "machine/machine_state.h"
#include "sound/sound_engine.h"

namespace brimtone {
namespace {

// The programmed values, zero from the track's start: the writes every
// track reset makes are the same for every track and every call.
struct ProgrammedSound {
  uint8_t apu[0x18];
  uint8_t fds[0x4B];
  // $4088 feeds the modulation table one entry at a time: the last 32 in
  // the order they went in, and where the next goes.
  uint8_t fdsModulation[32];
  uint8_t fdsModulationNext;
  uint8_t mmc5[0x16];
  uint8_t vrc6[12];
  uint8_t vrc7Port;
  uint8_t vrc7[0x40];
  uint8_t n163Port;
  uint8_t n163[0x80];
  uint8_t s5bPort;
  uint8_t s5b[0x10];
  // Any other write a chip takes (the VRC7's $E000), by page.
  uint8_t other[16];
};

ProgrammedSound programmed;

uint64_t Mix(uint64_t hash, uint64_t word) {
  hash ^= word * 0x9E3779B97F4A7C15ull;
  hash = (hash << 29) | (hash >> 35);
  return hash * 0xBF58476D1CE4E5B9ull;
}

uint64_t MixBytes(uint64_t hash, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (; count >= 8; count -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    hash = Mix(hash, word);
  }
  uint64_t tail = count;
  for (size_t i = 0; i < count; ++i) tail = (tail << 8) | p[i];
  return Mix(hash, tail);
}

bool IsN163Data(uint8_t chips, uint16_t address) {
  return (chips & kNamco163Expansion) && address >= 0x4800 && address < 0x5000;
}

// Bit 7 of the port steps it on after each data access, read or write.
void StepN163Port(ProgrammedSound& s) {
  if (s.n163Port & 0x80) s.n163Port = 0x80 | ((s.n163Port + 1) & 0x7F);
}

}  // namespace

void LoopStateReset() { programmed = {}; }

void LoopStateNoteRead(uint16_t address) {
  if (IsN163Data(machine.expansion, address)) StepN163Port(programmed);
}

void LoopStateNoteWrite(uint16_t address, uint8_t value) {
  // A write no chip decodes changes nothing.
  if (!SoundDecodes(address)) return;
  ProgrammedSound& s = programmed;
  const uint8_t chips = machine.expansion;
  if (address >= 0x4000 && address < 0x4018) {
    s.apu[address - 0x4000] = value;
  } else if ((chips & kFdsExpansion) && address == 0x4088) {
    s.fdsModulation[s.fdsModulationNext] = value;
    s.fdsModulationNext = (s.fdsModulationNext + 1) & 31;
  } else if ((chips & kFdsExpansion) && address >= 0x4040 && address < 0x408B) {
    s.fds[address - 0x4040] = value;
  } else if ((chips & kMmc5Expansion) && address >= 0x5000 && address < 0x5016) {
    s.mmc5[address - 0x5000] = value;
  } else if ((chips & kVrc7Expansion) && address == 0x9010) {
    s.vrc7Port = value;
  } else if ((chips & kVrc7Expansion) && address == 0x9030) {
    s.vrc7[s.vrc7Port & 0x3F] = value;
  } else if ((chips & kVrc6Expansion) && address >= 0x9000 && address < 0xC000 &&
             (address & 0x0FFC) == 0) {
    s.vrc6[((address >> 12) - 9) * 4 + (address & 3)] = value;
  } else if ((chips & kNamco163Expansion) && address >= 0xF800) {
    s.n163Port = value;
  } else if (IsN163Data(chips, address)) {
    s.n163[s.n163Port & 0x7F] = value;
    StepN163Port(s);
  } else if ((chips & kSunsoft5bExpansion) && address == 0xC000) {
    s.s5bPort = value;
  } else if ((chips & kSunsoft5bExpansion) && address == 0xE000) {
    s.s5b[s.s5bPort & 0x0F] = value;
  } else {
    s.other[address >> 12] = value;
  }
}

uint64_t LoopLeftHash() {
  const uint64_t registers = uint64_t{machine.pc} | uint64_t{machine.a} << 16 |
                             uint64_t{machine.x} << 24 | uint64_t{machine.y} << 32 |
                             uint64_t{machine.sp} << 40 | uint64_t{machine.p} << 48;
  return MixBytes(Mix(0x3C6EF372FE94F82Bull, registers), &programmed, sizeof programmed);
}

uint64_t LoopDriverHash() {
  uint64_t hash = 0x6A09E667F3BCC908ull;
  hash = MixBytes(hash, machine.ram, sizeof machine.ram);
  hash = MixBytes(hash, machine.page5, sizeof machine.page5);
  hash = MixBytes(hash, machine.sram, sizeof machine.sram);
  if (machine.expansion & kFdsExpansion) {
    hash = MixBytes(hash, machine.fdsRam, sizeof machine.fdsRam);
  }
  // Which bank each slot shows: within one run a slot's pointer names it.
  for (const uint8_t* slot : machine.bankSlots) hash = Mix(hash, reinterpret_cast<uintptr_t>(slot));
  return hash;
}

}  // namespace brimtone
