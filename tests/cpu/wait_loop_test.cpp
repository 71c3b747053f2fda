// The count through a program's own wait loops, at the CPU: a run through
// one ends on the cycle and in the state of a traced run, which executes
// every pass, and makes the same handler accesses.
#include "cpu/wait_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cpu/cpu_fixture.h"
#include "machine/page_handlers.h"

namespace brimtone::test {
namespace {

// RAM on $0000-$3FFF, ROM from a bank at $8000, the flat bus's logging
// handlers elsewhere, page 4 among them.
class WaitLoopCpuTest : public FlatBusTest {
 protected:
  static inline uint8_t rom[0x1000];

  static void MapMemory() {
    for (int page = 0; page < 4; ++page) {
      machine.readHandlers[page] = ReadRam;
      machine.writeHandlers[page] = WriteRam;
    }
    std::memset(rom, 0, sizeof rom);
    machine.bankSlots[0] = rom;
    machine.readHandlers[8] = ReadRomBank;
    machine.writeHandlers[8] = WriteIgnored;
  }
  void TearDown() override {
    machine.bankSlots[0] = nullptr;
    FlatBusTest::TearDown();
  }

  struct Outcome {
    Regs regs;
    uint16_t pc, instructionPc;
    uint32_t cycleCount;
    uint8_t opcode;
    std::vector<BusAccess> log;
  };
};

TEST_F(WaitLoopCpuTest, EndsWhereTheTracedRunEnds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;  // at $8000
    uint16_t pc;
    uint32_t cycleCount, target;
    Regs regs = {};
  } cases[] = {
      {"LDA zp; BEQ from its head", {0xA5, 0x10, 0xF0, 0xFC}, 0x8000, 0, 29781},
      {"LDA zp; BEQ from its branch, Z set",
       {0xA5, 0x10, 0xF0, 0xFC},
       0x8002,
       5,
       29781,
       {0, 0, 0, kFlagZ, 0xFF}},
      {"LDA zp; BEQ, a target a cycle on", {0xA5, 0x10, 0xF0, 0xFC}, 0x8000, 0, 1001},
      {"JMP to itself", {0x4C, 0x00, 0x80}, 0x8000, 0, 10000},
      // LDX #$20; LDA $80F0,X (a page crossed); ORA $10; BEQ
      {"an indexed ROM read",
       {0xA2, 0x20, 0xBD, 0xF0, 0x80, 0x05, 0x10, 0xF0, 0xF7},
       0x8000,
       0,
       7777},
      // LDA ($20),Y; BEQ, the pointer at $8100
      {"an indirect read", {0xB1, 0x20, 0xF0, 0xFC}, 0x8000, 0, 5000, {0, 0, 3, 0, 0xFF}},
      // INX; LDA $10; BEQ: X moves, no pass repeats
      {"a count in X", {0xE8, 0xA5, 0x10, 0xF0, 0xFB}, 0x8000, 0, 3000},
      // LDA $3FF0,X with X = $20 reads $4010, a handler's
      {"an indexed read into page 4",
       {0xBD, 0xF0, 0x3F, 0xA5, 0x10, 0xF0, 0xF9},
       0x8000,
       0,
       3000,
       {0, 0x20, 0, 0, 0xFF}},
      // LDA $4015; LDA $10; BEQ
      {"a handler's read", {0xAD, 0x15, 0x40, 0xA5, 0x10, 0xF0, 0xF9}, 0x8000, 0, 3000},
      // LDA #1; STA $4003; LDA $10; BEQ
      {"a handler's store",
       {0xA9, 0x01, 0x8D, 0x03, 0x40, 0xA5, 0x10, 0xF0, 0xF7},
       0x8000,
       0,
       3000},
      // INC $11; LDA $10; BEQ
      {"a RAM count", {0xE6, 0x11, 0xA5, 0x10, 0xF0, 0xFA}, 0x8000, 0, 3000},
      {"a target past 2^32's wrap", {0xA5, 0x10, 0xF0, 0xFC}, 0x8000, 0xFFFF0000u, 0xFFFFFFFFu},
  };
  const auto run = [](const Case& c, bool traced) {
    Reset();
    MapMemory();
    std::memcpy(rom, c.code.data(), c.code.size());
    machine.ram[0x20] = 0x00;  // the indirect read's pointer: $8100
    machine.ram[0x21] = 0x81;
    SetRegs(c.regs);
    machine.pc = c.pc;
    machine.cycleCount = c.cycleCount;
    FILE* const file = traced ? std::tmpfile() : nullptr;
    machine.traceFile = file;
    CpuRunThroughWaitLoop(c.target);
    machine.traceFile = nullptr;
    if (file != nullptr) std::fclose(file);
    return Outcome{GetRegs(),          machine.pc,           machine.instructionPc,
                   machine.cycleCount, machine.trace.opcode, log};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome untraced = run(c, false);
    const uint8_t count = machine.ram[0x11];
    const Outcome traced = run(c, true);
    EXPECT_EQ(untraced.regs, traced.regs);
    EXPECT_EQ(untraced.pc, traced.pc);
    EXPECT_EQ(untraced.instructionPc, traced.instructionPc);
    EXPECT_EQ(untraced.cycleCount, traced.cycleCount);
    EXPECT_EQ(untraced.opcode, traced.opcode);
    EXPECT_EQ(untraced.log, traced.log);
    EXPECT_EQ(count, machine.ram[0x11]);
    EXPECT_GE(untraced.cycleCount - c.cycleCount, c.target - c.cycleCount);
  }
}

}  // namespace
}  // namespace brimtone::test
