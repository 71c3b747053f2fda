/*
 * Decodes the MMC5's sound registers from $5000 to $5015 and renders its two squares and its PCM
 * level. The squares go through the shared square code, with a mute rule of their own. Mmc5OwnerOf
 * names the voice a write affects and WriteMmc5Register carries the write out, so their address
 * ranges have to stay in step.
 */
#include "sound/mmc5/mmc5.h"

#include "sound/apu/voices.h"

namespace brimtone {

namespace {

// The MMC5 squares have no sweep unit: only a period below 8 mutes them.
void UpdateMmc5Mute(SquareChannel& square) { square.muted = square.period < 8 ? 1 : 0; }

void WriteMmc5Square(SquareChannel& square, int reg, uint8_t value) {
  switch (reg) {
    case 0:
      WriteSquareControl(square, value);
      break;
    case 2:
      WriteSquarePeriodLow(square, value);
      // Judged after the new byte is in, as it reads the whole period: 7 mutes, 8 sounds.
      UpdateMmc5Mute(square);
      break;
    case 3:
      WriteSquarePeriodHigh(square, value);
      UpdateMmc5Mute(square);
      break;
    default:
      break;
  }
}

void EnableMmc5Square(SquareChannel& square, bool on) {
  square.enabled = on ? 1 : 0;
  // Switching off clears the length at once; switching on leaves the counter as it is.
  if (!on) square.lengthCounter = 0;
}

}  // namespace

WriteOwner Mmc5OwnerOf(uint16_t address) {
  if (address >= 0x5000 && address <= 0x5003) return WriteOwner::kMmc5Square1;
  if (address >= 0x5004 && address <= 0x5007) return WriteOwner::kMmc5Square2;
  if (address == 0x5010 || address == 0x5011) return WriteOwner::kMmc5Pcm;
  // One write here switches both squares, so no single voice owns it.
  if (address == 0x5015) return WriteOwner::kSeveral;
  return WriteOwner::kNone;
}

void WriteMmc5Register(uint16_t address, uint8_t value) {
  if (address >= 0x5000 && address <= 0x5003) {
    WriteMmc5Square(sound.mmc5Square1, address - 0x5000, value);
  } else if (address >= 0x5004 && address <= 0x5007) {
    WriteMmc5Square(sound.mmc5Square2, address - 0x5004, value);
  } else if (address == 0x5010) {
    sound.mmc5Pcm.enabled = value & 1;
  } else if (address == 0x5011) {
    sound.mmc5Pcm.level = value;
  } else if (address == 0x5015) {
    // Bit 0 is square 1 and bit 1 square 2: a value of 2 silences the first and enables the
    // second.
    EnableMmc5Square(sound.mmc5Square1, value & 1);
    EnableMmc5Square(sound.mmc5Square2, value & 2);
  }
}

void RenderMmc5(uint32_t cycles) {
  RenderSquare(sound.mmc5Square1, cycles);
  RenderSquare(sound.mmc5Square2, cycles);
  RenderMmc5Pcm(sound.mmc5Pcm, cycles);
}

void RenderMmc5Pcm(Mmc5Pcm& pcm, uint32_t n) {
  if (!pcm.enabled) return;
  const int32_t cycles = static_cast<int32_t>(n);
  // The level counts as constant over all n cycles, so cycles before a level write must be
  // rendered before it. An entry of 4096 held for 10 cycles adds 40960.
  pcm.sumLeft += cycles * pcm.tableLeft[pcm.level];
  pcm.sumRight += cycles * pcm.tableRight[pcm.level];
}

}  // namespace brimtone
