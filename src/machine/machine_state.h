#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace brimtone {

// One 4 KB page of the 6502 address space is served by one read and one
// write handler; both take the full 16-bit address.
using PageReadHandler = uint8_t (*)(uint16_t address);
using PageWriteHandler = void (*)(uint16_t address, uint8_t value);

// PlayReturned: PLAY has returned into the player's NMI handler, which goes
// on once the frame loop has noted it.
enum HaltState : uint8_t { Running = 0, Jammed = 1, RoutineDone = 2, PlayReturned = 3 };

// The 128-byte NSF header, byte for byte as it is stored in the file.
struct NsfHeader {
  char magic[4];
  uint8_t magicEnd;
  uint8_t version;
  uint8_t totalSongs;
  uint8_t startingSong;
  uint8_t loadAddress[2];
  uint8_t initAddress[2];
  uint8_t playAddress[2];
  char songName[32];
  char artist[32];
  char rightsHolder[32];
  uint8_t ntscSpeed[2];
  uint8_t bankInit[8];
  uint8_t palSpeed[2];
  uint8_t palNtscFlags;
  uint8_t expansion;
  uint8_t reserved[4];
};
static_assert(sizeof(NsfHeader) == 128);

inline uint16_t Le16(const uint8_t (&bytes)[2]) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// A file plays on the PAL machine when its region byte says PAL only (bit 0
// set, bit 1 clear); dual-region and NTSC files play on the NTSC machine.
inline bool IsPalOnly(const NsfHeader& header) { return (header.palNtscFlags & 0x03) == 0x01; }

// Version 2 files keep their feature flags at $7C (bit 4 IRQs, bit 5 a
// non-returning INIT, bit 6 no PLAY, bit 7 metadata needed for playback);
// version 1 files may hold anything there, so their flags read as none. An
// NSFe file's NSF2 chunk is stored here the same way when it is loaded.
inline uint8_t Nsf2Flags(const NsfHeader& header) {
  return header.version == 2 ? header.reserved[0] : 0;
}

// A file is bank-switched when any of its initial banks is not zero.
inline bool IsBankSwitched(const NsfHeader& header) {
  for (uint8_t bank : header.bankInit) {
    if (bank != 0) return true;
  }
  return false;
}

// What the last instruction touched, for its trace line.
struct TraceContext {
  uint16_t effectiveAddress;
  uint8_t opcode;
  uint16_t operand;
  uint8_t value;
};

struct MachineState {
  // Memory.
  uint8_t ram[2048];
  uint8_t sram[8192];
  uint8_t page5[4096];
  // An FDS file's RAM at $8000-$DFFF; sram is its RAM at $6000-$7FFF.
  uint8_t fdsRam[0x6000];
  uint8_t* romImage;
  int32_t romCapacity;
  int32_t bankCount;
  const uint8_t* bankSlots[8];
  PageReadHandler readHandlers[16];
  PageWriteHandler writeHandlers[16];
  uint16_t mmc5Product;
  uint8_t expansion;  // the byte InstallPageHandlers was given

  // Loaded file and track. The header as the loader corrected it (a track
  // count of 0 read as 255, a starting track of 0 as 1), and as the file
  // gave it (an NSFe's as its chunks build it).
  NsfHeader header;
  NsfHeader storedHeader;
  bool loaded;
  std::atomic<uint8_t> currentTrack;  // written by the dialog, read by the play thread
  int32_t callCounter;
  FILE* traceFile;

  // CPU.
  uint16_t pc;
  uint8_t a, x, y, sp, p;
  uint32_t cycleCount;
  HaltState haltState;
  uint16_t instructionPc;
  TraceContext trace;
  // P before the last CLI, SEI or PLP: an IRQ is polled with the I flag
  // those left, one instruction late.
  uint8_t pBeforeFlagChange;
  // The NMI input's level at the last poll: an NMI is taken on its rise.
  bool nmiLevel;

  // The 6502 stack page $0100-$01FF, inside ram.
  uint8_t* stackPage() { return ram + 256; }
};

// The one emulated machine of the process.
extern MachineState machine;

}  // namespace brimtone
