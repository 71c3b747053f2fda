// CpuRun's contract with its caller: the cycle target, the halt states, stall
// cycles from handlers and the DriverStub's INIT/PLAY sequence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "cpu/cpu_fixture.h"
#include "machine/interrupt_stub.h"
#include "machine/page_handlers.h"

namespace brimtone::test {
namespace {

class CpuRunTest : public FlatBusTest {
 protected:
  // A loop that never ends: count in $10/$11, with a handler access each pass.
  static void PlaceCountingLoop() {
    Place(0x8000, {
                      0xE6, 0x10,        // loop: INC $10
                      0xD0, 0x02,        //       BNE skip
                      0xE6, 0x11,        //       INC $11
                      0xAD, 0x00, 0x60,  // skip: LDA $6000
                      0x4C, 0x00, 0x80,  //       JMP loop
                  });
  }

  // What a run leaves in the machine, apart from memory.
  struct Outcome {
    Regs regs;
    uint16_t pc, instructionPc;
    uint32_t cycleCount;
    HaltState haltState;
    TraceContext trace;
    uint8_t opcode;
  };
  static Outcome MachineOutcome() {
    return Outcome{GetRegs(),         machine.pc,    machine.instructionPc, machine.cycleCount,
                   machine.haltState, machine.trace, machine.trace.opcode};
  }

  // A traced and an untraced run of the same code leave the same machine.
  static void ExpectSameOutcome(const Outcome& traced, const Outcome& untraced) {
    EXPECT_EQ(traced.regs, untraced.regs);
    EXPECT_EQ(traced.pc, untraced.pc);
    EXPECT_EQ(traced.instructionPc, untraced.instructionPc);
    EXPECT_EQ(traced.cycleCount, untraced.cycleCount);
    EXPECT_EQ(traced.haltState, untraced.haltState);
    EXPECT_EQ(traced.trace, untraced.trace);
    EXPECT_EQ(traced.opcode, untraced.opcode);
  }
};

TEST_F(CpuRunTest, ReturnsAtOnceWhenJammedOrAtTheTarget) {
  Place(0x8000, {0xEA});
  const struct {
    const char* name;
    HaltState state;
    uint32_t cycleCount, target;
  } cases[] = {
      {"at the target", Running, 100, 100},
      {"above the target", Running, 101, 100},
      {"jammed", Jammed, 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine.haltState = c.state;
    machine.cycleCount = c.cycleCount;
    CpuRun(c.target);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(machine.pc, 0x8000);
    EXPECT_EQ(machine.cycleCount, c.cycleCount);
  }
  machine.haltState = RoutineDone;  // not tested on entry: the core runs on
  machine.cycleCount = 0;
  CpuRun(1);
  EXPECT_EQ(machine.pc, 0x8001);
}

TEST_F(CpuRunTest, InstructionStartedBelowTheTargetCompletes) {
  Place(0x8000, {0xAD, 0x00, 0x60, 0xEA});  // LDA $6000; NOP
  machine.cycleCount = 9;
  CpuRun(10);
  EXPECT_EQ(machine.cycleCount, 13u);
  EXPECT_EQ(machine.pc, 0x8003);
}

// The cycle count is 32 bits: a NOP that takes it past 2^32 leaves it below
// the target, so the run goes on to the HLT.
TEST_F(CpuRunTest, ACycleCountWrappingPast32BitsRunsOn) {
  Place(0x8000, {0xEA, 0x02});  // NOP; HLT
  machine.cycleCount = 0xFFFFFFFE;
  CpuRun(0xFFFFFFFF);
  EXPECT_EQ(machine.cycleCount, 0u);
  EXPECT_EQ(machine.haltState, Jammed);
  EXPECT_EQ(machine.pc, 0x8002);
}

TEST_F(CpuRunTest, ARunSplitIntoFramesExecutesTheSameInstructions) {
  PlaceCountingLoop();
  CpuRun(100000);
  const uint32_t wholeCycles = machine.cycleCount;
  const uint16_t wholePc = machine.pc;
  const uint8_t wholeLow = machine.ram[0x10], wholeHigh = machine.ram[0x11];

  Reset();
  PlaceCountingLoop();
  uint32_t elapsed = 0;
  for (int frame = 0; frame < 100; ++frame) {
    const uint32_t start = machine.cycleCount;
    CpuRun(1000);
    ASSERT_GE(machine.cycleCount, 1000u);
    elapsed += machine.cycleCount - start;
    machine.cycleCount -= 1000;  // the overshoot carries into the next frame
  }
  EXPECT_EQ(elapsed, wholeCycles);
  EXPECT_EQ(machine.pc, wholePc);
  EXPECT_EQ(machine.ram[0x10], wholeLow);
  EXPECT_EQ(machine.ram[0x11], wholeHigh);
  // 15 cycles a pass, 19 when $10 wraps.
  const int passes = wholeLow + 256 * wholeHigh;
  EXPECT_GE(passes, 100000 / 19);
  EXPECT_LE(passes, 100000 / 15 + 1);
}

TEST_F(CpuRunTest, StallCyclesFromHandlersAreSeenByLaterAccesses) {
  stallPerPage4Access = 3;
  Place(0x8000, {0xEE, 0x00, 0x40, 0xEA});  // INC $4000; NOP
  CpuRun(1);
  const std::vector<BusAccess> bus = {{'R', 0x8000, 0xEE, 0},
                                      {'R', 0x8002, 0x40, 6},
                                      {'R', 0x8001, 0x00, 6},
                                      {'R', 0x4000, 0x00, 6},
                                      {'W', 0x4000, 0x01, 9}};
  EXPECT_EQ(log, bus);
  EXPECT_EQ(machine.cycleCount, 12u);
  log.clear();
  CpuRun(13);
  EXPECT_EQ(log.front(), (BusAccess{'R', 0x8003, 0xEA, 12}));
}

TEST_F(CpuRunTest, DriverStubCallsInitOnceThenPlayOnEveryResume) {
  Place(0x5000, {0x20, 0x00, 0x80, 0xF2, 0x20, 0x10, 0x80, 0x4C, 0x03, 0x50});
  Place(0x8000, {0x8D, 0x00, 0x60, 0x60});  // INIT: STA $6000 (the track); RTS
  Place(0x8010, {0xEE, 0x01, 0x60, 0x60});  // PLAY: INC $6001; RTS
  machine.pc = 0x5000;
  machine.a = 3;
  machine.haltState = RoutineDone;
  for (int call = 0; call <= 3; ++call) {
    SCOPED_TRACE(call);
    ASSERT_EQ(machine.haltState, RoutineDone);
    machine.haltState = Running;
    machine.cycleCount = 0;
    CpuRun(29781);
    EXPECT_EQ(machine.haltState, RoutineDone);
    EXPECT_EQ(machine.pc, 0x5004);
    EXPECT_EQ(machine.sp, 0xFF);
    EXPECT_LT(machine.cycleCount, 29781u) << "the HLT returns at once";
    EXPECT_EQ(memory[0x6000], 3);
    EXPECT_EQ(memory[0x6001], call);
  }
}

// With a log open the core runs its traced loop; apart from the log, both
// loops must leave the machine and the bus in the same state.
TEST_F(CpuRunTest, TracedAndUntracedRunsAgree) {
  struct Run {
    std::vector<BusAccess> bus;
    Outcome machine;
  };
  const auto run = [](bool traced) {
    Reset();
    stallPerPage4Access = 2;
    Place(0x8000, {
                      0xA2, 0x00,        //      LDX #0
                      0xB5, 0x20,        // loop: LDA $20,X
                      0x9D, 0x00, 0x40,  //      STA $4000,X
                      0xAD, 0x15, 0x40,  //      LDA $4015
                      0x20, 0x30, 0x80,  //      JSR sub
                      0xE8,              //      INX
                      0xE0, 0x05,        //      CPX #5
                      0xD0, 0xF0,        //      BNE loop
                      0x14, 0x10,        //      SKB $10,X
                      0xBD, 0xF0, 0x62,  //      LDA $62F0,X
                      0x02,              //      HLT
                  });
    Place(0x8030, {0x48, 0x68, 0x60});  // sub: PHA; PLA; RTS
    Place({{0x0022, 0x81}, {0x62F5, 0x7E}});
    FILE* const file = traced ? std::tmpfile() : nullptr;
    machine.traceFile = file;
    std::vector<BusAccess> bus;
    // Slices of 50 cycles, the overshoot carried as between frames.
    while (machine.haltState == Running) {
      CpuRun(50);
      bus.insert(bus.end(), log.begin(), log.end());
      log.clear();
      if (machine.cycleCount >= 50) machine.cycleCount -= 50;
    }
    machine.traceFile = nullptr;
    if (file != nullptr) {
      EXPECT_GT(std::ftell(file), 0);
      std::fclose(file);
    }
    return Run{bus, MachineOutcome()};
  };
  const Run untraced = run(false);
  const Run traced = run(true);
  EXPECT_EQ(untraced.machine.haltState, Jammed);
  EXPECT_EQ(untraced.machine.pc, 0x8018);
  EXPECT_EQ(traced.bus, untraced.bus);
  ExpectSameOutcome(traced.machine, untraced.machine);
}

// The instruction that ends a run is the one the machine records, for every
// opcode: traced or not, whatever the opcode does to pc, with its operand
// wrapping past $FFFF, and with the stack wrapping within its page.
TEST_F(CpuRunTest, EveryOpcodeEndingARunIsRecordedAsWithATrace) {
  const auto run = [](uint8_t opcode, uint16_t at, uint8_t sp, bool traced) {
    Reset();
    Place(0xFFFE, {0x00, 0x90});  // BRK's vector, unless the code lies there
    Place(0x9000, {0xEA});
    Place(at, {opcode, 0x34, 0x92});
    SetRegs({0x81, 0x02, 0x03, 0xC3, sp});
    machine.pc = at;
    FILE* const file = traced ? std::tmpfile() : nullptr;
    machine.traceFile = file;
    CpuRun(1);
    machine.traceFile = nullptr;
    if (file != nullptr) std::fclose(file);
    return MachineOutcome();
  };
  for (const uint16_t at : {uint16_t{0x8123}, uint16_t{0xFFFE}}) {
    for (const uint8_t sp : {uint8_t{0xFD}, uint8_t{0x00}}) {
      for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message()
                     << "opcode $" << std::hex << code << " at $" << at << " SP $" << int{sp});
        const auto opcode = static_cast<uint8_t>(code);
        const Outcome untraced = run(opcode, at, sp, false);
        const Outcome traced = run(opcode, at, sp, true);
        EXPECT_EQ(untraced.instructionPc, at);
        EXPECT_EQ(untraced.opcode, opcode);
        ExpectSameOutcome(traced, untraced);
      }
    }
  }
}

// The player's idle loop, JMP $500D at $500D, served by the page 5 handler:
// entered from a program or at a run's start, and below or on any cycle of
// a JMP, an untraced run ends where the traced one, which executes every
// JMP, does. Code other than the loop at $500D runs as it is.
TEST_F(CpuRunTest, IdleLoopRunsToTheTargetAsTheTracedLoopDoes) {
  struct Case {
    const char* name;
    uint16_t pc;
    uint32_t cycleCount, target;
    bool otherCode;  // INC $12; JMP $500D at $500D
  } cases[] = {
      {"entered from the program, on a JMP's end", 0x8000, 0, 11, false},
      {"entered from the program, a cycle past", 0x8000, 0, 12, false},
      {"entered from the program, two cycles past", 0x8000, 0, 13, false},
      {"entered from the program, a frame", 0x8000, 0, 29781, false},
      {"started at the loop", 0x500D, 100, 101, false},
      {"started at the loop, a frame", 0x500D, 1234, 29781, false},
      {"other code at $500D", 0x8000, 0, 5000, true},
  };
  const auto run = [](const Case& c, bool traced) {
    Reset();
    std::memset(machine.page5, 0, sizeof machine.page5);
    WriteInterruptStub(0x8000, 0x8010);
    if (c.otherCode) {
      const uint8_t code[] = {0xE6, 0x12, 0x4C, 0x0D, 0x50};
      std::memcpy(machine.page5 + 0x00D, code, sizeof code);
    }
    machine.readHandlers[5] = ReadPage5;
    Place(0x8000, {0xE6, 0x10, 0x4C, 0x0D, 0x50});  // INC $10; JMP $500D
    machine.pc = c.pc;
    machine.cycleCount = c.cycleCount;
    FILE* const file = traced ? std::tmpfile() : nullptr;
    machine.traceFile = file;
    CpuRun(c.target);
    machine.traceFile = nullptr;
    if (file != nullptr) std::fclose(file);
    return std::pair{MachineOutcome(), machine.ram[0x12]};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [untraced, untracedCount] = run(c, false);
    const auto [traced, tracedCount] = run(c, true);
    ExpectSameOutcome(traced, untraced);
    EXPECT_EQ(untracedCount, tracedCount);
    EXPECT_GE(untraced.cycleCount, c.target);
    EXPECT_LT(untraced.cycleCount, c.target + 5);
    if (c.otherCode) {
      EXPECT_GT(untracedCount, 0) << "the code at $500D ran";
    } else {
      EXPECT_EQ(untraced.pc, kIdleLoopAddress);
      EXPECT_EQ(untraced.instructionPc, kIdleLoopAddress);
      EXPECT_EQ(untraced.opcode, 0x4C);
    }
  }
}

// A target just below 2^32 that the JMPs step over runs on through the wrap,
// as with any instruction, until a JMP ends on the target itself.
TEST_F(CpuRunTest, IdleLoopWrappingPast32BitsRunsOnToTheTarget) {
  std::memset(machine.page5, 0, sizeof machine.page5);
  WriteInterruptStub(0x8000, 0x8010);
  machine.readHandlers[5] = ReadPage5;
  machine.pc = kIdleLoopAddress;
  machine.cycleCount = 0xFFFFFFFE;
  CpuRun(0xFFFFFFFF);
  EXPECT_EQ(machine.cycleCount, 0xFFFFFFFFu);
  EXPECT_EQ(machine.pc, kIdleLoopAddress);
}

}  // namespace
}  // namespace brimtone::test
