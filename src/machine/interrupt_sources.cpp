/*
 * Works out when the CPU's IRQ line is up from a cycle timer and the sound's flags, without
 * stepping either cycle by cycle. The timer is kept as the cycle of its next firing and brought up
 * to date when it is read, written or polled; the sound's flags are cached until they could next
 * rise. Accesses that may alter the line go through Repoll, which drops that cache, so that the
 * next IrqLineHeld works the line out afresh and NextIrqEventCycle can again look ahead.
 */
#include "machine/interrupt_sources.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "machine/interrupt_stub.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "machine/rom_image.h"
#include "sound/sound_engine.h"

namespace brimtone {
namespace {

constexpr uint16_t kTimerLow = 0x401B;
constexpr uint16_t kTimerHigh = 0x401C;
constexpr uint16_t kTimerControl = 0x401D;
constexpr uint16_t kIrqVector = 0xFFFE;

struct IrqTimer {
  uint16_t reload = 0xFFFF;
  bool running = false;
  bool pending = false;
  uint32_t nextFire = 0;  // the cycle its count passes zero, while running
};

IrqTimer timer;
uint8_t vectorRam[2];
// The sound's flags as last rendered, good until a sound register access
// (which may clear them) or the cycle they could next rise at.
bool soundKnown = false;
bool soundHeld = false;
uint32_t soundNextRise = 0;

// One more than the reload, as the count must pass zero: reload 0 gives 1, so CatchUpTimer never
// divides by zero, and $FFFF gives 65536, which needs more than 16 bits.
uint32_t TimerPeriod() { return uint32_t{timer.reload} + 1; }

void CatchUpTimer(uint32_t cycle) {
  if (!timer.running || cycle < timer.nextFire) return;
  timer.pending = true;
  // Steps over every firing up to the cycle at once, all sharing one pending flag: with period 10,
  // nextFire 100 and cycle 125, three firings pass and nextFire becomes 130.
  const uint32_t periods = (cycle - timer.nextFire) / TimerPeriod() + 1;
  timer.nextFire += periods * TimerPeriod();
}

// A handler's access may have changed what the line or its next rise is:
// the run ends after this instruction so that the CPU polls again.
void Repoll() {
  soundKnown = false;
  CpuEndRunAfterInstruction();
}

uint8_t ReadTimer(uint16_t address) {
  CatchUpTimer(machine.cycleCount);
  if (address == kTimerLow) return static_cast<uint8_t>(timer.reload);
  if (address == kTimerHigh) return static_cast<uint8_t>(timer.reload >> 8);
  const auto status = static_cast<uint8_t>((timer.pending ? 0x80 : 0) | (timer.running ? 1 : 0));
  // Cleared only after status has taken the flag, so the acknowledging read still reports it.
  timer.pending = false;
  Repoll();
  return status;
}

void WriteTimer(uint16_t address, uint8_t value) {
  // Firings already due are counted with the old reload before it changes. A new reload leaves
  // nextFire alone until the next firing, so $401B and $401C need no Repoll.
  CatchUpTimer(machine.cycleCount);
  if (address == kTimerLow) {
    timer.reload = static_cast<uint16_t>((timer.reload & 0xFF00) | value);
  } else if (address == kTimerHigh) {
    timer.reload = static_cast<uint16_t>((timer.reload & 0x00FF) | (value << 8));
  } else {
    const bool start = (value & 1) != 0;
    // Setting the bit on a running timer does not restart its count.
    if (start && !timer.running) timer.nextFire = machine.cycleCount + TimerPeriod();
    timer.running = start;
    Repoll();
  }
}

bool IsTimer(uint16_t address) { return address >= kTimerLow && address <= kTimerControl; }

uint8_t ReadSoundPortWithIrqs(uint16_t address) {
  if (IsTimer(address)) return ReadTimer(address);
  const uint8_t value = ReadSoundPort(address);
  if (address == 0x4015) Repoll();
  return value;
}

void WriteSoundPortWithIrqs(uint16_t address, uint8_t value) {
  if (IsTimer(address)) return WriteTimer(address, value);
  WriteSoundPort(address, value);
  if (address == 0x4010 || address == 0x4015 || address == 0x4017) Repoll();
}

}  // namespace

// $FFFA-$FFFD lead into the player's code, $FFFE-$FFFF into the RAM.
uint8_t ReadTopPage(uint16_t address) {
  switch (address) {
    case 0xFFFA:
      return static_cast<uint8_t>(kNmiHandlerAddress);
    case 0xFFFB:
      return static_cast<uint8_t>(kNmiHandlerAddress >> 8);
    case 0xFFFC:
      return static_cast<uint8_t>(kSecondInitAddress);
    case 0xFFFD:
      return static_cast<uint8_t>(kSecondInitAddress >> 8);
    case 0xFFFE:
    case 0xFFFF:
      return vectorRam[address - kIrqVector];
    default:
      return ReadRomBank(address);
  }
}

namespace {

void WriteTopPage(uint16_t address, uint8_t value) {
  if (address >= kIrqVector) vectorRam[address - kIrqVector] = value;
}

}  // namespace

void InstallInterruptHandlers(uint8_t flags) {
  if ((flags & (kNsf2Irqs | kNsf2NonReturningInit)) == 0) return;
  machine.readHandlers[15] = ReadTopPage;
  machine.writeHandlers[15] = WriteTopPage;
  if (flags & kNsf2Irqs) {
    machine.readHandlers[4] = ReadSoundPortWithIrqs;
    machine.writeHandlers[4] = WriteSoundPortWithIrqs;
  }
}

void ResetInterruptSources() {
  timer = IrqTimer{};
  soundKnown = false;
  soundHeld = false;
  // Read from the bank itself, since ReadTopPage would give back vectorRam.
  vectorRam[0] = ReadRomBank(kIrqVector);
  vectorRam[1] = ReadRomBank(kIrqVector + 1);
}

bool IrqLineHeld() {
  CatchUpTimer(machine.cycleCount);
  if (!soundKnown || machine.cycleCount >= soundNextRise) {
    uint8_t flags = 0;
    machine.cycleCount += static_cast<uint32_t>(SoundIrqFlags(machine.cycleCount, &flags));
    soundHeld = flags != 0;
    soundNextRise = SoundNextIrqCycle();
    soundKnown = true;
  }
  return timer.pending || soundHeld;
}

uint32_t NextIrqEventCycle() {
  if (timer.pending || (soundKnown && soundHeld)) return machine.cycleCount;
  uint32_t next = timer.running ? timer.nextFire : UINT32_MAX;
  // An unknown sound could already hold the line, so the answer is the present cycle until
  // IrqLineHeld has polled.
  if (!soundKnown) return machine.cycleCount;
  return std::min(next, soundNextRise);
}

uint32_t IrqLineSettledUntil() { return soundKnown ? soundNextRise : machine.cycleCount; }

void InterruptSourcesFrameEnded(uint32_t frameCycles) {
  // A firing at the frame's last cycle or before belongs to this frame.
  CatchUpTimer(std::max(machine.cycleCount, frameCycles - 1));
  // The catch-up has left nextFire at frameCycles or later, so this cannot wrap: 30000 in a frame
  // of 29781 becomes 219.
  if (timer.running) timer.nextFire -= frameCycles;
  soundKnown = false;
}

}  // namespace brimtone
