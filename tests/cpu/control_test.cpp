// Branches, jumps, the stack, BRK and HLT.
#include <gtest/gtest.h>

#include "cpu/cpu_fixture.h"

namespace brimtone::test {
namespace {

class Control : public FlatBusTest {};

// Runs the eight branches with their flag set and clear, sixteen runs in all, and checks time,
// destination and trace for each.
TEST_F(Control, EachBranchTestsItsFlag) {
  struct BranchOp {
    uint8_t opcode;
    uint8_t flag;
    // True for a branch taken on a set flag, such as BEQ (0xF0), false for its opposite, BNE
    // (0xD0).
    bool takenWhenSet;
  };
  const BranchOp branches[] = {
      {0x10, kFlagN, false}, {0x30, kFlagN, true}, {0x50, kFlagV, false}, {0x70, kFlagV, true},
      {0x90, kFlagC, false}, {0xB0, kFlagC, true}, {0xD0, kFlagZ, false}, {0xF0, kFlagZ, true},
  };
  for (const BranchOp& b : branches) {
    for (const bool set : {false, true}) {
      Reset();
      SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int{b.opcode} << " flag "
                                      << (set ? "set" : "clear"));
      Place(0x8000, {b.opcode, 0x10});
      // Either only the tested flag is set or everything except it, so a branch that looks at
      // another flag goes the wrong way. The cast brings the complement, computed as int, back to
      // eight bits.
      machine.p = set ? b.flag : static_cast<uint8_t>(~b.flag);
      // BNE with Z clear compares false with false and is taken; with Z set it falls through.
      const bool taken = set == b.takenWhenSet;
      // The target shares a page with the next instruction, so taking the branch costs one cycle
      // and no more.
      EXPECT_EQ(Step(), taken ? 3u : 2u);
      EXPECT_EQ(machine.pc, taken ? 0x8012 : 0x8002);
      // The target, $8002 + $10, is recorded whether or not the branch is taken.
      EXPECT_EQ(machine.trace.effectiveAddress, 0x8012);
    }
  }
}

// The page that counts is that of the instruction after the branch. A branch at $80FE with offset
// 0 goes to $8100, which is also the next instruction, and pays only for being taken. At $80FD the
// next instruction is $80FF, so offset 1 crosses into $8100 and costs a fourth cycle. The offset
// $FC is -4: $8002 - 4 = $7FFE.
TEST_F(Control, TakenBranchPaysForLeavingThePageOfTheNextInstruction) {
  RunCases({
      {.name = "forward into the next page",
       .code = {0xD0, 0x20},
       .cycles = 4,
       .at = 0x80F0,
       .pcOut = 0x8112},
      {.name = "backward into the previous page",
       .code = {0xD0, 0xFC},
       .cycles = 4,
       .pcOut = 0x7FFE},
      {.name = "branch in one page, next instruction and target in the next",
       .code = {0xD0, 0x00},
       .cycles = 3,
       .at = 0x80FE,
       .pcOut = 0x8100},
      {.name = "next instruction and target in different pages",
       .code = {0xD0, 0x01},
       .cycles = 4,
       .at = 0x80FD,
       .pcOut = 0x8100},
  });
}

// A push writes at $0100 + SP and then lowers SP; a pull raises SP first and then reads. PHA at SP
// $00 therefore writes $0100 and leaves $FF, and PLA at $FF reads $0100. Cases that name no SP
// mean $FF. PHP stores $C3 | $30 = $F3 but leaves P itself at $C3.
TEST_F(Control, StackOperations) {
  RunCases({
      {.name = "PHP pushes P with B and bit 5 set",
       .code = {0x08},
       .in = {.p = 0xC3},
       .out = {.p = 0xC3, .sp = 0xFE},
       .cycles = 3,
       .memoryOut = {{0x01FF, 0xF3}}},
      {.name = "PHP of zero",
       .code = {0x08},
       .out = {.sp = 0xFE},
       .cycles = 3,
       .memoryOut = {{0x01FF, 0x30}}},
      {.name = "PLP of $00 clears every flag",
       .code = {0x28},
       .in = {.p = 0xFF, .sp = 0xFE},
       .out = {.p = 0x00},
       .cycles = 4,
       .memoryIn = {{0x01FF, 0x00}}},
      {.name = "PLP loads all eight bits",
       .code = {0x28},
       .in = {.sp = 0xFE},
       .out = {.p = 0xFF},
       .cycles = 4,
       .memoryIn = {{0x01FF, 0xFF}}},
      {.name = "PHA",
       .code = {0x48},
       .in = {.a = 0x42},
       .out = {.a = 0x42, .sp = 0xFE},
       .cycles = 3,
       .memoryOut = {{0x01FF, 0x42}}},
      {.name = "PLA sets N",
       .code = {0x68},
       .in = {.sp = 0xFE},
       .out = {.a = 0x80, .p = kFlagN},
       .cycles = 4,
       .memoryIn = {{0x01FF, 0x80}}},
      {.name = "PLA sets Z",
       .code = {0x68},
       .in = {.a = 0x12, .p = kFlagN, .sp = 0xFE},
       .out = {.a = 0x00, .p = kFlagZ},
       .cycles = 4},
      {.name = "push at SP $00 wraps to $FF",
       .code = {0x48},
       .in = {.a = 0x42, .sp = 0x00},
       .out = {.a = 0x42, .sp = 0xFF},
       .cycles = 3,
       .memoryOut = {{0x0100, 0x42}}},
      {.name = "pull at SP $FF wraps to $00",
       .code = {0x68},
       .in = {.sp = 0xFF},
       .out = {.a = 0x42, .sp = 0x00},
       .cycles = 4,
       .memoryIn = {{0x0100, 0x42}}},
      {.name = "TXS sets no flags",
       .code = {0x9A},
       .in = {.x = 0x80},
       .out = {.x = 0x80, .sp = 0x80},
       .cycles = 2},
      {.name = "TSX sets N and Z",
       .code = {0xBA},
       .in = {.x = 0x80, .sp = 0x00},
       .out = {.x = 0x00, .p = kFlagZ, .sp = 0x00},
       .cycles = 2},
  });
}

// JSR at $8010 pushes $8012, high byte first, so $80 lands at $01FF and $12 at $01FE. RTS makes up
// the missing one and resumes at $8013. RTI pulls P before the address and uses the address as it
// is.
TEST_F(Control, JumpsCallsAndReturns) {
  RunCases({
      {.name = "JMP abs", .code = {0x4C, 0x34, 0x12}, .cycles = 3, .pcOut = 0x1234},
      {.name = "JSR pushes the address of its last byte",
       .code = {0x20, 0x34, 0x12},
       .out = {.sp = 0xFD},
       .cycles = 6,
       .memoryOut = {{0x01FF, 0x80}, {0x01FE, 0x12}},
       .at = 0x8010,
       .pcOut = 0x1234},
      {.name = "RTS pulls the return address and adds one",
       .code = {0x60},
       .in = {.sp = 0xFD},
       .out = {.sp = 0xFF},
       .cycles = 6,
       .memoryIn = {{0x01FE, 0x12}, {0x01FF, 0x80}},
       .pcOut = 0x8013},
      {.name = "RTS from $FFFF wraps to $0000",
       .code = {0x60},
       .in = {.sp = 0xFD},
       .out = {.sp = 0xFF},
       .cycles = 6,
       .memoryIn = {{0x01FE, 0xFF}, {0x01FF, 0xFF}},
       .pcOut = 0x0000},
      {.name = "RTI pulls P and the address without adding one",
       .code = {0x40},
       .in = {.sp = 0xFC},
       .out = {.p = 0xC3, .sp = 0xFF},
       .cycles = 6,
       .memoryIn = {{0x01FD, 0xC3}, {0x01FE, 0x34}, {0x01FF, 0x12}},
       .pcOut = 0x1234},
  });
  // JSR and JMP abs record their target with a zero value.
  for (const uint8_t opcode : {uint8_t{0x20}, uint8_t{0x4C}}) {
    Reset();
    Place(0x8000, {opcode, 0x34, 0x12});
    Step();
    // 0xEEEE is the pattern from before the step, since neither instruction writes that field. The
    // first 0 is in the opcode's place, which equality leaves out.
    EXPECT_EQ(machine.trace, (TraceContext{0x1234, 0, 0xEEEE, 0x00})) << int{opcode};
  }
}

// The two bytes of an address are pushed and pulled one by one around the
// stack page: SP wraps between them.
TEST_F(Control, AddressesOnTheStackWrapWithinItsPage) {
  // With SP at $00, JSR writes the high byte to $0100, SP becomes $FF, the low byte goes to $01FF
  // and SP ends at $FE. The case at SP $01 also expects zero at $01FF, so a push that wraps too
  // early shows. RTS at $FE reads $33 from $01FF and $12 from $0100, and $1233 + 1 is $1234.
  RunCases({
      {.name = "JSR at SP $00 puts the low byte at $01FF",
       .code = {0x20, 0x34, 0x12},
       .in = {.sp = 0x00},
       .out = {.sp = 0xFE},
       .cycles = 6,
       .memoryOut = {{0x0100, 0x80}, {0x01FF, 0x02}},
       .pcOut = 0x1234},
      {.name = "JSR at SP $01 fills $0100-$0101",
       .code = {0x20, 0x34, 0x12},
       .in = {.sp = 0x01},
       .out = {.sp = 0xFF},
       .cycles = 6,
       .memoryOut = {{0x0101, 0x80}, {0x0100, 0x02}, {0x01FF, 0x00}},
       .pcOut = 0x1234},
      {.name = "RTS at SP $FE takes the high byte from $0100",
       .code = {0x60},
       .in = {.sp = 0xFE},
       .out = {.sp = 0x00},
       .cycles = 6,
       .memoryIn = {{0x01FF, 0x33}, {0x0100, 0x12}},
       .pcOut = 0x1234},
      {.name = "RTS at SP $FF pulls from $0100-$0101",
       .code = {0x60},
       .in = {.sp = 0xFF},
       .out = {.sp = 0x01},
       .cycles = 6,
       .memoryIn = {{0x0100, 0x33}, {0x0101, 0x12}},
       .pcOut = 0x1234},
      {.name = "RTI at SP $FD takes the high byte from $0100",
       .code = {0x40},
       .in = {.sp = 0xFD},
       .out = {.p = 0x81, .sp = 0x00},
       .cycles = 6,
       .memoryIn = {{0x01FE, 0x81}, {0x01FF, 0x34}, {0x0100, 0x12}},
       .pcOut = 0x1234},
      {.name = "BRK at SP $00 wraps before its low byte",
       .code = {0x00, 0xFF},
       .in = {.sp = 0x00},
       .out = {.p = kFlagI, .sp = 0xFD},
       .cycles = 7,
       .memoryIn = {{0xFFFE, 0x00}, {0xFFFF, 0x90}, {0x9000, 0xEA}},
       .memoryOut = {{0x0100, 0x80}, {0x01FF, 0x02}, {0x01FE, kFlagB | kFlagUnused}},
       .pcOut = 0x9000},
  });
}

TEST_F(Control, BrkPushesAndJumpsThroughTheVector) {
  Place(0x8000, {0x00, 0xFF});
  Place(0xFFFE, {0x00, 0x90});
  // The handler must not begin with a zero byte, or the CPU would jam as in BrkIntoAZeroByteJams.
  Place(0x9000, {0xEA});
  machine.p = kFlagC;
  EXPECT_EQ(Step(), 7u);
  EXPECT_EQ(machine.pc, 0x9000);
  EXPECT_EQ(machine.p, kFlagC | kFlagI);
  EXPECT_EQ(machine.sp, 0xFC);
  EXPECT_EQ(machine.ram[0x1FF], 0x80);  // BRK address + 2
  EXPECT_EQ(machine.ram[0x1FE], 0x02);
  EXPECT_EQ(machine.ram[0x1FD], kFlagC | kFlagB | kFlagUnused);
  EXPECT_EQ(machine.haltState, Running);
  // The high byte of the vector is read first. The last read looks at the handler's first byte
  // within the BRK itself. The byte after the opcode is not fetched, and the three pushes do not
  // appear.
  const std::vector<BusAccess> bus = {{'R', 0x8000, 0x00, 0},
                                      {'R', 0xFFFF, 0x90, 7},
                                      {'R', 0xFFFE, 0x00, 7},
                                      {'R', 0x9000, 0xEA, 7}};
  EXPECT_EQ(log, bus);
}

TEST_F(Control, BrkIntoAZeroByteJams) {
  Place(0x8000, {0x00});
  Place(0xFFFE, {0x00, 0x90});  // $9000 holds zero
  // The budget is far above the 7 cycles of one BRK, so it is the jam that ends the run.
  CpuRun(1000);
  EXPECT_EQ(machine.haltState, Jammed);
  // The pc rests on the zero byte itself, not behind it, and only the BRK's cycles were counted.
  EXPECT_EQ(machine.pc, 0x9000);
  EXPECT_EQ(machine.cycleCount, 7u);
  CpuRun(1000);
  EXPECT_EQ(machine.cycleCount, 7u) << "a jammed CPU runs nothing";
}

// The address decides what these opcodes mean: at $5003 they report that the routine is done,
// anywhere else tried here they jam the CPU.
TEST_F(Control, HltEndsTheRoutineOnlyAtTheDriverStub) {
  const uint8_t hlts[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};
  for (const uint8_t opcode : hlts) {
    SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int{opcode});
    Reset();
    Place(0x5003, {opcode});
    machine.pc = 0x5003;
    CpuRun(1000);
    EXPECT_EQ(machine.haltState, RoutineDone);
    // The pc has moved past the opcode although no cycles are charged for it.
    EXPECT_EQ(machine.pc, 0x5004);
    EXPECT_EQ(machine.cycleCount, 0u);

    // The same opcode in ordinary program memory, after a reset that also undoes the halt.
    Reset();
    Place(0x8000, {opcode});
    CpuRun(1000);
    EXPECT_EQ(machine.haltState, Jammed);
    EXPECT_EQ(machine.pc, 0x8001);
  }
  // At the top of memory the step past the opcode wraps to $0000 instead of leaving the 16-bit
  // range.
  Reset();
  Place(0xFFFF, {0xF2});
  machine.pc = 0xFFFF;
  CpuRun(1000);
  EXPECT_EQ(machine.haltState, Jammed);
  EXPECT_EQ(machine.pc, 0x0000);
}

// The clearing instructions start from $FF, so exactly one bit may fall: CLI gives $FF - $04 = $FB
// and CLV gives $FF - $40 = $BF. The setting ones start from zero, so only their own bit may
// appear.
TEST_F(Control, FlagInstructions) {
  RunCases({
      {.name = "CLC", .code = {0x18}, .in = {.p = 0xFF}, .out = {.p = 0xFE}, .cycles = 2},
      {.name = "SEC", .code = {0x38}, .out = {.p = kFlagC}, .cycles = 2},
      {.name = "CLI", .code = {0x58}, .in = {.p = 0xFF}, .out = {.p = 0xFB}, .cycles = 2},
      {.name = "SEI", .code = {0x78}, .out = {.p = kFlagI}, .cycles = 2},
      {.name = "CLV", .code = {0xB8}, .in = {.p = 0xFF}, .out = {.p = 0xBF}, .cycles = 2},
      {.name = "CLD", .code = {0xD8}, .in = {.p = 0xFF}, .out = {.p = 0xF7}, .cycles = 2},
      {.name = "SED", .code = {0xF8}, .out = {.p = kFlagD}, .cycles = 2},
  });
}

}  // namespace
}  // namespace brimtone::test
