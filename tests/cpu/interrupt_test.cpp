// The CPU's IRQ and NMI inputs, polled between instructions as the frame
// loop polls them: which instructions run, where each interrupt enters, and
// what its sequence pushes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_tables.h"
#include "cpu/interrupts.h"
#include "cpu_fixture.h"
#include "machine/machine_state.h"

namespace brimtone::test {
namespace {

constexpr uint16_t kIrqHandler = 0x9000;  // NOP; RTI
constexpr uint16_t kNmiHandler = 0x9100;  // NOPs

struct InterruptCase {
  std::string name;
  std::vector<uint8_t> code;  // at $8000, NOPs after it
  uint8_t p = 0;
  // The IRQ line is held from this cycle count up to the next; the NMI
  // line's level at each poll, from the first (missing: low).
  uint32_t irqFrom = UINT32_MAX, irqUntil = UINT32_MAX;
  std::vector<bool> nmi = {};
  int stall = 0;  // cycles a $4000-$4FFF access takes from the CPU
  int polls = 5;
  // Each instruction's address and each interrupt taken, in order.
  std::string events;
  int pushedP = -1;  // the P byte the first interrupt pushed, -1: unchecked
  int cyclesAtFirstEntry = -1;
};

class InterruptTest : public FlatBusTest {
 protected:
  static std::string Run(const InterruptCase& c) {
    Place(0x8000, std::vector<uint8_t>(64, 0xEA));
    Place(0x8000, c.code);
    Place(kIrqHandler, {0xEA, 0x40});
    Place(kNmiHandler, std::vector<uint8_t>(16, 0xEA));
    Place({{0xFFFE, 0x00}, {0xFFFF, 0x90}, {0xFFFA, 0x00}, {0xFFFB, 0x91}});
    machine.p = c.p;
    machine.pBeforeFlagChange = c.p;
    machine.trace.opcode = 0xEA;
    machine.nmiLevel = false;
    stallPerPage4Access = c.stall;
    std::string events;
    for (int poll = 0; poll < c.polls; ++poll) {
      const uint32_t now = machine.cycleCount;
      const bool irq = now >= c.irqFrom && now < c.irqUntil;
      const bool nmi = poll < static_cast<int>(c.nmi.size()) && c.nmi[poll];
      const uint8_t sp = machine.sp;
      if (CpuPollInterrupts(irq, nmi)) {
        events += machine.pc == kNmiHandler ? "NMI " : "IRQ ";
        if (entries++ == 0) {
          pushedP = machine.ram[0x100 + sp - 2];
          entryCycles = static_cast<int>(machine.cycleCount);
        }
      }
      char at[8];
      std::snprintf(at, sizeof at, "%04X ", unsigned{machine.pc});
      events += at;
      CpuRun(machine.cycleCount + 1);
    }
    events.pop_back();
    return events;
  }
  static inline int entries = 0;
  static inline int pushedP = -1;
  static inline int entryCycles = -1;
};

TEST_F(InterruptTest, TakesAndMasksInterruptsBetweenInstructionsAsTheChipDoes) {
  constexpr uint8_t kI = kFlagI;
  const std::vector<InterruptCase> cases = {
      {.name = "IRQ taken with I clear, pushing P with B clear and bit 5 set",
       .code = {0xEA},
       .p = kFlagC,
       .irqFrom = 1,
       .polls = 3,
       .events = "8000 IRQ 9000 9001",
       .pushedP = kFlagC | kFlagUnused,
       .cyclesAtFirstEntry = 2 + 7},
      {.name = "IRQ held while I is set waits",
       .code = {},
       .p = kI,
       .irqFrom = 0,
       .polls = 3,
       .events = "8000 8001 8002"},
      {.name = "CLI lets it in only after the next instruction",
       .code = {0x58},
       .p = kI,
       .irqFrom = 0,
       .polls = 3,
       .events = "8000 8001 IRQ 9000",
       .pushedP = kFlagUnused},
      {.name = "SEI: an IRQ raised during it is taken after it, with I pushed set",
       .code = {0x78},
       .irqFrom = 1,
       .polls = 2,
       .events = "8000 IRQ 9000",
       .pushedP = kI | kFlagUnused},
      {.name = "PLP clearing I lets it in one instruction late",
       .code = {0x28},  // pulls the 00 at $0100
       .p = kI,
       .irqFrom = 0,
       .polls = 3,
       .events = "8000 8001 IRQ 9000"},
      {.name = "PLP setting I still lets one in right after it",
       .code = {0xA9, kI, 0x48, 0x28},  // LDA #I; PHA; PLP
       .irqFrom = 6,
       .polls = 4,
       .events = "8000 8002 8003 IRQ 9000"},
      {.name = "RTI back into the interrupted routine, its P and PC restored",
       .code = {0xEA, 0xEA, 0xEA},
       .p = kFlagZ,
       .irqFrom = 2,
       .irqUntil = 3,
       .polls = 5,
       .events = "8000 IRQ 9000 9001 8001 8002",
       .pushedP = kFlagZ | kFlagUnused},
      {.name = "RTI's restored I counts at once: a held IRQ enters again",
       .code = {},
       .irqFrom = 2,
       .polls = 5,
       .events = "8000 IRQ 9000 9001 IRQ 9000 9001"},
      {.name = "NMI on the rising edge, I set or not, once per edge",
       .code = {},
       .p = kI,
       .nmi = {false, true, true, true, false, true},
       .polls = 6,
       .events = "8000 NMI 9100 9101 9102 9103 NMI 9100",
       .pushedP = kI | kFlagUnused},
      {.name = "NMI before a held IRQ",
       .code = {},
       .irqFrom = 1,
       .nmi = {false, true},
       .polls = 3,
       .events = "8000 NMI 9100 9101"},
      {.name = "IRQ rising during a DMC stall enters after the stalled store",
       .code = {0x8D, 0x00, 0x40},  // STA $4000: 4 cycles and the stall
       .irqFrom = 5,
       .stall = 4,
       .polls = 2,
       .events = "8000 IRQ 9000",
       .cyclesAtFirstEntry = 4 + 4 + 7},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    entries = 0;
    pushedP = -1;
    entryCycles = -1;
    EXPECT_EQ(Run(c), c.events);
    if (c.pushedP >= 0) {
      EXPECT_EQ(pushedP, c.pushedP);
    }
    if (c.cyclesAtFirstEntry >= 0) {
      EXPECT_EQ(entryCycles, c.cyclesAtFirstEntry);
    }
  }
}

}  // namespace
}  // namespace brimtone::test
