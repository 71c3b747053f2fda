#include <algorithm>
#include <iterator>

#include "sound/apu/dmc_fetches.h"
#include "sound/apu/frame_clocks.h"
#include "sound/apu/voices.h"
#include "sound/chip_set.h"
#include "sound/fds/fds.h"
#include "sound/n163/n163.h"
#include "sound/pending_writes.h"
#include "sound/render/render_loop.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone {

namespace {

// Everything before the access is heard with the old settings.
int CatchUp(uint32_t cycle) {
  // Even at the current cycle a queue that is not empty forces a render, since its writes have not
  // reached the voices yet.
  return cycle != sound.currentCycle || sound.pendingCount != 0 ? SoundRenderTo(cycle) : 0;
}

// A write can wait when it changes one voice and comes after everything
// already held back; while the DMC plays, only as HoldBackWhilePlaying
// allows.
bool CanHoldBack(WriteOwner owner, uint32_t cycle) {
  if (renderSpanBySpan || !(sound.cyclesPerSample > 0.0f)) return false;
  if (sound.pendingCount == kPendingWrites || owner == WriteOwner::kSeveral) return false;
  const uint32_t after = sound.pendingCount != 0 ? sound.pendingWrites[sound.pendingCount - 1].cycle
                                                 : sound.currentCycle;
  // Nothing to render before it, and nothing held back: apply it at once.
  if (sound.pendingCount == 0 && cycle == sound.currentCycle) return false;
  return static_cast<int32_t>(cycle - after) >= 0;
}

void WriteSquare(SquareChannel& square, int reg, uint8_t value) {
  switch (reg) {
    case 0:
      // Control returns early; only the sweep and period registers go on to the mute update.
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

// Turning a voice off clears its length counter, so its $4015 bit reads 0 at once; turning it on
// leaves the counter alone.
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
  // Cleared by every $4015 write, whatever its value.
  sound.dmc.irqFlag = 0;
  StartOrStopDmc(sound.dmc, value & 0x10);
}

void WriteFrameCounter(uint8_t value) {
  // The next step comes a full frameStepCycles after the write, in either mode.
  sound.frameCountdown = sound.frameStepCycles;
  if (value & 0x80) {
    sound.sequencerLength = 4;
    sound.sequencerStep = 0;
    // Five-step mode clocks the quarter and the half frame at once: music
    // drivers rely on it to apply a sweep without waiting for the sequencer.
    ClockFrame(kQuarterFrame | kHalfFrame);
  } else {
    sound.sequencerLength = 3;
    sound.sequencerStep = 4;
  }
  // Bit 6 forbids the interrupt and drops one already flagged; with the bit clear, an existing
  // flag stays.
  sound.frameIrqEnabled = (value & 0x40) ? 0 : 1;
  if (value & 0x40) sound.frameIrqFlag = 0;
}

// Relies on ApplyWrite passing only $4000-$4017, as a lower address would land in the first
// square. $4006 gives register 2 of square 2; $4014 and $4016 match no branch.
void Write2A03(uint16_t address, uint8_t value) {
  if (address <= 0x4003) {
    WriteSquare(sound.square1, address & 3, value);
  } else if (address <= 0x4007) {
    WriteSquare(sound.square2, address & 3, value);
  } else if (address <= 0x400B) {
    WriteTriangleRegister(sound.triangle, address, value);
  } else if (address <= 0x400F) {
    WriteNoiseRegister(sound.noise, address, value, sound.dmcRateRow);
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
  // The console reports the bytes left to fetch, 0 while the last one plays.
  if (sound.dmc.active && (sound.dmc.bytesLeft != 0 || !sound.consoleDmc)) status |= 0x10;
  if (sound.frameIrqFlag) status |= 0x40;
  if (sound.dmc.irqFlag) status |= 0x80;
  sound.frameIrqFlag = 0;
  return status;
}

}  // namespace

namespace {

// The owners of $4000-$4017, four registers a voice, then $4014 (nothing
// that sounds), $4015 and $4017 (several voices) and $4016.
constexpr WriteOwner k2A03Owners[0x18] = {
    WriteOwner::kSquare1,  WriteOwner::kSquare1,  WriteOwner::kSquare1,  WriteOwner::kSquare1,
    WriteOwner::kSquare2,  WriteOwner::kSquare2,  WriteOwner::kSquare2,  WriteOwner::kSquare2,
    WriteOwner::kTriangle, WriteOwner::kTriangle, WriteOwner::kTriangle, WriteOwner::kTriangle,
    WriteOwner::kNoise,    WriteOwner::kNoise,    WriteOwner::kNoise,    WriteOwner::kNoise,
    WriteOwner::kDmc,      WriteOwner::kDmc,      WriteOwner::kDmc,      WriteOwner::kDmc,
    WriteOwner::kNone,     WriteOwner::kSeveral,  WriteOwner::kNone,     WriteOwner::kSeveral,
};

// Every address's owner and chip (its place in kChipCalls, from 1; 0 for
// none) for the chips played: music drivers write many times a frame, and a
// write finds both at once instead of asking each chip of the set. Built
// again whenever the set is another than the one it was built for.
struct PortMap {
  int chips = -1;
  WriteOwner owner[0x10000];
  uint8_t chip[0x10000];
};
PortMap ports;

// Chip by chip, in the order a port two chips claim is given, each address
// kept by its first claim: each chip played is asked once an address, and
// the others not at all.
[[gnu::noinline]] void BuildPortMap() {
  ports.chips = sound.chips;
  std::fill(std::begin(ports.owner), std::end(ports.owner), WriteOwner::kNone);
  std::fill(std::begin(ports.chip), std::end(ports.chip), uint8_t{0});
  ForEachChip(sound.chips, [](const ChipCalls& chip) {
    const auto place = static_cast<uint8_t>(&chip - kChipCalls + 1);
    for (uint32_t address = 0; address < 0x10000; ++address) {
      if (ports.chip[address] != 0) continue;
      const WriteOwner owner = chip.ownerOf(static_cast<uint16_t>(address));
      if (owner == WriteOwner::kNone) continue;
      ports.owner[address] = owner;
      ports.chip[address] = place;
    }
  });
}

const PortMap& Ports() {
  if (ports.chips != sound.chips) BuildPortMap();
  return ports;
}

}  // namespace

WriteOwner OwnerOf(uint16_t address) {
  const unsigned apuRegister = address - 0x4000u;
  if (apuRegister < std::size(k2A03Owners)) return k2A03Owners[apuRegister];
  return Ports().owner[address];
}

void ApplyWrite(uint16_t address, uint8_t value) {
  if (address >= 0x4000 && address <= 0x4017) {
    Write2A03(address, value);
    return;
  }
  if (const uint8_t chip = Ports().chip[address]; chip != 0) {
    kChipCalls[chip - 1].write(address, value);
  }
}

namespace {

// A write that cannot wait, after rendering up to it; out of line, so that
// holding a write back, which music drivers do many times a frame, saves
// and restores no registers.
[[gnu::noinline]] int WriteNow(uint16_t address, uint8_t value, uint32_t cycle) {
  // The render has to come first: it applies the queued writes, so this one lands after them.
  const int stall = CatchUp(cycle);
  ApplyWrite(address, value);
  return stall;
}

// While the DMC plays, rendering up to a write takes its fetches' cycles
// from the CPU, and the write lands after them. Where the fetches are known
// ahead, the write is held back at that later cycle and the stall returned
// now; never a write to the DMC's own registers, which change the fetches.
[[gnu::noinline]] bool HoldBackWhilePlaying(uint16_t address, uint8_t value, WriteOwner owner,
                                            uint32_t cycle, int* stall) {
  if (owner == WriteOwner::kDmc) return false;
  const uint32_t cycles = cycle - sound.currentCycle;
  const uint32_t length = KnownRenderLength(cycles, sound.pendingFetches);
  if (length == 0) return false;
  sound.pendingWrites[sound.pendingCount++] = {sound.currentCycle + length, address, value, owner};
  sound.pendingFetches += length - cycles;
  *stall = static_cast<int>(length - cycles);
  return true;
}

}  // namespace

bool SoundDecodes(uint16_t address) { return OwnerOf(address) != WriteOwner::kNone; }

namespace {

// A write while the DMC plays, held back if it can be, else applied now.
[[gnu::noinline]] int WriteWhilePlayingOrNow(uint16_t address, uint8_t value, WriteOwner owner,
                                             uint32_t cycle) {
  int stall;
  if (sound.dmc.active && CanHoldBack(owner, cycle) &&
      HoldBackWhilePlaying(address, value, owner, cycle, &stall)) {
    return stall;
  }
  return WriteNow(address, value, cycle);
}

[[gnu::noinline]] int WriteAfterBuildingPortMap(uint16_t address, uint8_t value, uint32_t cycle) {
  BuildPortMap();
  return SoundWrite(address, value, cycle);
}

}  // namespace

// Music drivers write many times a frame, nearly always to be held back:
// that path calls nothing, and so saves and restores no registers.
int SoundWrite(uint16_t address, uint8_t value, uint32_t cycle) {
  WriteOwner owner;
  if (const unsigned apuRegister = address - 0x4000u; apuRegister < std::size(k2A03Owners)) {
    owner = k2A03Owners[apuRegister];
  } else if (ports.chips == sound.chips) {
    owner = ports.owner[address];
  } else {
    return WriteAfterBuildingPortMap(address, value, cycle);
  }
  if (!sound.dmc.active && CanHoldBack(owner, cycle)) {
    sound.pendingWrites[sound.pendingCount++] = {cycle, address, value, owner};
    return 0;
  }
  return WriteWhilePlayingOrNow(address, value, owner, cycle);
}

int SoundRead(uint16_t address, uint8_t* value, uint32_t cycle) {
  const int stall = CatchUp(cycle);
  if ((sound.chips & kChipFds) && FdsRead(address, value)) return stall;
  switch (address) {
    case 0x4015:
      *value = ReadStatus();
      break;
    case 0x4017:
      *value = static_cast<uint8_t>((*value & 0x3F) | (sound.sequencerLength == 4 ? 0x80 : 0) |
                                    (sound.frameIrqEnabled ? 0 : 0x40));
      break;
    case 0x4800:
      if (sound.chips & kChipN163) N163Read(address, value);
      break;
    default:
      *value = static_cast<uint8_t>(address >> 8);
      break;
  }
  return stall;
}

int SoundIrqFlags(uint32_t cycle, uint8_t* flags) {
  const int stall = CatchUp(cycle);
  *flags = static_cast<uint8_t>((sound.frameIrqFlag ? 1 : 0) | (sound.dmc.irqFlag ? 2 : 0));
  return stall;
}

// Both rises are counted from the state rendered so far, a few cycles early
// so that a float countdown's rounding never puts the estimate late.
uint32_t SoundNextIrqCycle() {
  constexpr double kMargin = 2.0;
  double next = UINT32_MAX;
  if (sound.frameIrqEnabled && !sound.frameIrqFlag && sound.sequencerLength == 3) {
    // Four-step mode raises the flag as the sequencer wraps past step 3.
    const int steps = sound.sequencerStep >= 3 ? 1 : 4 - sound.sequencerStep;
    next =
        std::min(next, double{sound.frameCountdown} + (steps - 1) * double{sound.frameStepCycles});
  }
  const DmcChannel& dmc = sound.dmc;
  if (dmc.active && dmc.irqEnabled && !dmc.loop && !dmc.irqFlag) {
    // The flag rises at the timer expiry after the last bit of the last
    // byte, or on the console's timing as that byte is fetched.
    const double timer = std::max(0, dmc.timer);
    if (!sound.consoleDmc) {
      next = std::min(next, timer + (dmc.bitsLeft + 8.0 * dmc.bytesLeft) * dmc.ratePeriod);
    } else if (dmc.bytesLeft != 0) {
      next = std::min(next, timer + (dmc.bitsLeft + 8.0 * (dmc.bytesLeft - 1)) * dmc.ratePeriod);
    }
  }
  if (next >= UINT32_MAX) return UINT32_MAX;
  const double at = sound.currentCycle + std::max(0.0, next - kMargin);
  return at >= UINT32_MAX ? UINT32_MAX - 1 : static_cast<uint32_t>(at);
}

}  // namespace brimtone
