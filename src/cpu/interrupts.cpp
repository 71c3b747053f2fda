#include "cpu/interrupts.h"

#include "cpu/cpu_tables.h"
#include "cpu/trace.h"
#include "machine/machine_state.h"

namespace brimtone {
namespace {

constexpr uint16_t kIrqVector = 0xFFFE;
constexpr uint16_t kNmiVector = 0xFFFA;
constexpr uint32_t kInterruptCycles = 7;

constexpr uint8_t kCli = 0x58;
constexpr uint8_t kSei = 0x78;
constexpr uint8_t kPlp = 0x28;

void Push(uint8_t value) {
  machine.ram[0x100 + machine.sp] = value;
  machine.sp = static_cast<uint8_t>(machine.sp - 1);
}

uint8_t ReadThroughHandler(uint16_t address) {
  return machine.readHandlers[address >> 12](address);
}

}  // namespace

bool CpuIrqMasked() {
  const uint8_t last = machine.trace.opcode;
  const bool delayed = last == kCli || last == kSei || last == kPlp;
  return ((delayed ? machine.pBeforeFlagChange : machine.p) & kFlagI) != 0;
}

bool CpuIrqMaskedUntilCleared() {
  const uint8_t last = machine.trace.opcode;
  return last != kCli && last != kSei && last != kPlp && (machine.p & kFlagI) != 0;
}

void CpuTakeInterrupt(Interrupt kind) {
  const uint16_t from = machine.pc;
  Push(static_cast<uint8_t>(from >> 8));
  Push(static_cast<uint8_t>(from));
  Push(static_cast<uint8_t>((machine.p & ~kFlagB) | kFlagUnused));
  machine.p |= kFlagI;
  // The flag just set holds for the next poll, whatever the last
  // instruction was.
  machine.pBeforeFlagChange = machine.p;
  machine.cycleCount += kInterruptCycles;
  const uint16_t vector = kind == Interrupt::kNmi ? kNmiVector : kIrqVector;
  const uint8_t low = ReadThroughHandler(vector);
  const uint8_t high = ReadThroughHandler(static_cast<uint16_t>(vector + 1));
  machine.pc = static_cast<uint16_t>(low | (high << 8));
  if (machine.traceFile != nullptr) {
    TraceInterrupt(kind == Interrupt::kNmi ? "NMI" : "IRQ", from, vector);
  }
}

bool CpuPollInterrupts(bool irq, bool nmi) {
  const bool nmiRose = nmi && !machine.nmiLevel;
  machine.nmiLevel = nmi;
  if (machine.haltState == Jammed) return false;
  if (nmiRose) {
    CpuTakeInterrupt(Interrupt::kNmi);
    return true;
  }
  if (irq && !CpuIrqMasked()) {
    CpuTakeInterrupt(Interrupt::kIrq);
    return true;
  }
  return false;
}

}  // namespace brimtone
