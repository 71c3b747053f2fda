// Addressing modes: effective address, which accesses reach a handler and in
// what order, the cycle each access sees, and the trace fields each mode sets.
#include <gtest/gtest.h>

#include "cpu/cpu_fixture.h"

namespace brimtone::test {
namespace {

// One instruction with the two things its addressing mode decides besides the result. The
// instruction goes to RunCase; the accesses and the trace are compared in the test's own loop.
struct ModeCase {
  InstructionCase instruction;
  // Each entry holds the kind of access, the address, the value and the cycle it sees. The opcode
  // fetch sees 0, the operand fetches see the instruction's base count, and a read that crosses a
  // page sees one more.
  std::vector<BusAccess> bus;  // every handler access, in order
  // In order: the effective address, a 0 in the opcode's place, the operand before indexing or
  // indirection, and the value. For INC the value is the one written back, 0x5B, not the 0x5A that
  // was read.
  TraceContext trace;          // opcode not compared
};

// Stands for a trace address the instruction does not write, so the field still holds its pattern
// from before. JMP ($60FF) shows the same for the value byte, which stays 0xEE.
constexpr uint16_t kUnset = 0xEEEE;

class Addressing : public FlatBusTest {};

// Zero-page data and pointers are missing from the expected accesses because those modes use RAM
// directly. The same RAM reached by an absolute mode is listed: $FFF0 + $20 wraps to $0010 and
// goes through the handler. Several cases plant a second byte where a missing wrap would land. LDA
// $FF,X with X = 2 must find 0x7A at $0001, not the 0x11 at $0101.
TEST_F(Addressing, ModesReachMemoryByTheirOwnPathsAndRecordTheirFields) {
  // Crossing a page costs only the indexed reads a cycle. $12F0 + $10 = $1300 leaves page $12, so
  // the LDA's operand fetches see 4 and its data read 5, while $6000 + $10 stays in its page and
  // sees 4 throughout. STA and INC have fixed counts, 5 and 7, which all accesses after the opcode
  // fetch see. JMP ($60FF) joins 0x34 from $60FF with 0x12 from $6000 to $1234; reading $6100
  // instead would give $3934.
  const std::vector<ModeCase> cases = {
      {{.name = "immediate",
        .code = {0xA9, 0x42},  // LDA #$42
        .out = {.a = 0x42},
        .cycles = 2},
       {{'R', 0x8000, 0xA9, 0}, {'R', 0x8001, 0x42, 2}},
       {kUnset, 0, kUnset, 0x42}},
      {{.name = "zp reads RAM without a handler",
        .code = {0xA5, 0x10},  // LDA $10
        .out = {.a = 0x55},
        .cycles = 3,
        .memoryIn = {{0x0010, 0x55}}},
       {{'R', 0x8000, 0xA5, 0}, {'R', 0x8001, 0x10, 3}},
       {0x0010, 0, kUnset, 0x55}},
      {{.name = "zp,X wraps within the zero page",
        .code = {0xB5, 0xFF},  // LDA $FF,X
        .in = {.x = 2},
        .out = {.a = 0x7A, .x = 2},
        .cycles = 4,
        .memoryIn = {{0x0001, 0x7A}, {0x0101, 0x11}}},
       {{'R', 0x8000, 0xB5, 0}, {'R', 0x8001, 0xFF, 4}},
       {0x0001, 0, 0x00FF, 0x7A}},
      {{.name = "zp,Y store wraps and writes RAM directly",
        .code = {0x96, 0xFF},  // STX $FF,Y
        .in = {.x = 0x66, .y = 3},
        .out = {.x = 0x66, .y = 3},
        .cycles = 4,
        .memoryOut = {{0x0002, 0x66}}},
       {{'R', 0x8000, 0x96, 0}, {'R', 0x8001, 0xFF, 4}},
       {0x0002, 0, 0x00FF, 0x66}},
      {{.name = "abs fetches the high operand byte first",
        .code = {0xAD, 0x34, 0x62},  // LDA $6234
        .out = {.a = 0x39},
        .cycles = 4,
        .memoryIn = {{0x6234, 0x39}}},
       {{'R', 0x8000, 0xAD, 0},
        {'R', 0x8002, 0x62, 4},
        {'R', 0x8001, 0x34, 4},
        {'R', 0x6234, 0x39, 4}},
       {0x6234, 0, kUnset, 0x39}},
      {{.name = "abs,X read across a page takes the cycle before the access",
        .code = {0xBD, 0xF0, 0x12},  // LDA $12F0,X
        .in = {.x = 0x10},
        .out = {.a = 0x5A, .x = 0x10},
        .cycles = 5,
        .memoryIn = {{0x1300, 0x5A}}},
       {{'R', 0x8000, 0xBD, 0},
        {'R', 0x8002, 0x12, 4},
        {'R', 0x8001, 0xF0, 4},
        {'R', 0x1300, 0x5A, 5}},
       {0x1300, 0, 0x12F0, 0x5A}},
      {{.name = "abs,X read within a page",
        .code = {0xBD, 0x00, 0x60},  // LDA $6000,X
        .in = {.x = 0x10},
        .out = {.a = 0x21, .x = 0x10},
        .cycles = 4,
        .memoryIn = {{0x6010, 0x21}}},
       {{'R', 0x8000, 0xBD, 0},
        {'R', 0x8002, 0x60, 4},
        {'R', 0x8001, 0x00, 4},
        {'R', 0x6010, 0x21, 4}},
       {0x6010, 0, 0x6000, 0x21}},
      {{.name = "abs,Y wraps past $FFFF and reads page 0 through its handler",
        .code = {0xB9, 0xF0, 0xFF},  // LDA $FFF0,Y
        .in = {.y = 0x20},
        .out = {.a = 0x77, .y = 0x20},
        .cycles = 5,
        .memoryIn = {{0x0010, 0x77}}},
       {{'R', 0x8000, 0xB9, 0},
        {'R', 0x8002, 0xFF, 4},
        {'R', 0x8001, 0xF0, 4},
        {'R', 0x0010, 0x77, 5}},
       {0x0010, 0, 0xFFF0, 0x77}},
      {{.name = "abs,X store across a page takes no extra cycle",
        .code = {0x9D, 0xF0, 0x12},  // STA $12F0,X
        .in = {.a = 0x33, .x = 0x10},
        .out = {.a = 0x33, .x = 0x10},
        .cycles = 5,
        .memoryOut = {{0x1300, 0x33}}},
       {{'R', 0x8000, 0x9D, 0},
        {'R', 0x8002, 0x12, 5},
        {'R', 0x8001, 0xF0, 5},
        {'W', 0x1300, 0x33, 5}},
       {0x1300, 0, 0x12F0, 0x33}},
      {{.name = "abs,X read-modify-write: one read, one write, no extra cycle",
        .code = {0xFE, 0xF0, 0x12},  // INC $12F0,X
        .in = {.x = 0x10},
        .out = {.x = 0x10},
        .cycles = 7,
        .memoryIn = {{0x1300, 0x5A}},
        .memoryOut = {{0x1300, 0x5B}}},
       {{'R', 0x8000, 0xFE, 0},
        {'R', 0x8002, 0x12, 7},
        {'R', 0x8001, 0xF0, 7},
        {'R', 0x1300, 0x5A, 7},
        {'W', 0x1300, 0x5B, 7}},
       {0x1300, 0, 0x12F0, 0x5B}},
      {{.name = "(zp,X) takes the pointer from RAM",
        .code = {0xA1, 0x20},  // LDA ($20,X)
        .in = {.x = 4},
        .out = {.a = 0x39, .x = 4},
        .cycles = 6,
        .memoryIn = {{0x0024, 0x34}, {0x0025, 0x62}, {0x6234, 0x39}}},
       {{'R', 0x8000, 0xA1, 0}, {'R', 0x8001, 0x20, 6}, {'R', 0x6234, 0x39, 6}},
       {0x6234, 0, 0x0020, 0x39}},
      {{.name = "(zp,X) pointer wraps from $FF to $00",
        .code = {0xA1, 0xFE},  // LDA ($FE,X)
        .in = {.x = 1},
        .out = {.a = 0x39, .x = 1},
        .cycles = 6,
        .memoryIn = {{0x00FF, 0x34}, {0x0000, 0x62}, {0x0100, 0x70}, {0x6234, 0x39}}},
       {{'R', 0x8000, 0xA1, 0}, {'R', 0x8001, 0xFE, 6}, {'R', 0x6234, 0x39, 6}},
       {0x6234, 0, 0x00FE, 0x39}},
      {{.name = "(zp),Y pointer at $FF takes its high byte from $00",
        .code = {0xB1, 0xFF},  // LDA ($FF),Y
        .out = {.a = 0x39},
        .cycles = 5,
        .memoryIn = {{0x00FF, 0x34}, {0x0000, 0x62}, {0x0100, 0x70}, {0x6234, 0x39}}},
       {{'R', 0x8000, 0xB1, 0}, {'R', 0x8001, 0xFF, 5}, {'R', 0x6234, 0x39, 5}},
       {0x6234, 0, 0x00FF, 0x39}},
      {{.name = "(zp),Y read across a page takes the cycle",
        .code = {0xB1, 0x20},  // LDA ($20),Y
        .in = {.y = 0x10},
        .out = {.a = 0x44, .y = 0x10},
        .cycles = 6,
        .memoryIn = {{0x0020, 0xF0}, {0x0021, 0x62}, {0x6300, 0x44}}},
       {{'R', 0x8000, 0xB1, 0}, {'R', 0x8001, 0x20, 5}, {'R', 0x6300, 0x44, 6}},
       {0x6300, 0, 0x0020, 0x44}},
      {{.name = "(zp),Y store across a page takes no extra cycle",
        .code = {0x91, 0x20},  // STA ($20),Y
        .in = {.a = 0x01, .y = 0x10},
        .out = {.a = 0x01, .y = 0x10},
        .cycles = 6,
        .memoryIn = {{0x0020, 0xF0}, {0x0021, 0x62}},
        .memoryOut = {{0x6300, 0x01}}},
       {{'R', 0x8000, 0x91, 0}, {'R', 0x8001, 0x20, 6}, {'W', 0x6300, 0x01, 6}},
       {0x6300, 0, 0x0020, 0x01}},
      {{.name = "JMP ($60FF) takes the high byte from the same page",
        .code = {0x6C, 0xFF, 0x60},
        .cycles = 5,
        .memoryIn = {{0x60FF, 0x34}, {0x6000, 0x12}, {0x6100, 0x39}},
        .pcOut = 0x1234},
       {{'R', 0x8000, 0x6C, 0},
        {'R', 0x8002, 0x60, 5},
        {'R', 0x8001, 0xFF, 5},
        {'R', 0x60FF, 0x34, 5},
        {'R', 0x6000, 0x12, 5}},
       {0x1234, 0, 0x60FF, 0xEE}},
      {{.name = "an operand word at $FFFF takes its high byte from $0000",
        .code = {0xAD, 0x34},  // LDA $6234 split across the wrap
        .out = {.a = 0x39},
        .cycles = 4,
        .memoryIn = {{0x0000, 0x62}, {0x6234, 0x39}},
        .at = 0xFFFE,
        .pcOut = 0x0001},
       {{'R', 0xFFFE, 0xAD, 0},
        {'R', 0x0000, 0x62, 4},
        {'R', 0xFFFF, 0x34, 4},
        {'R', 0x6234, 0x39, 4}},
       {0x6234, 0, kUnset, 0x39}},
      {{.name = "a branch not taken still records its target",
        .code = {0xF0, 0x10},  // BEQ +16
        .cycles = 2},
       {{'R', 0x8000, 0xF0, 0}, {'R', 0x8001, 0x10, 2}},
       {0x8012, 0, 0x0010, 0x10}},
  };
  for (const ModeCase& c : cases) {
    // Each case starts over, so that the fields marked kUnset do not hold what the previous case
    // recorded.
    Reset();
    RunCase(c.instruction);
    SCOPED_TRACE(c.instruction.name);
    // The whole log is compared, with order and cycles, so an access too many fails just as a
    // missing one does.
    EXPECT_EQ(log, c.bus);
    // Equality of traces leaves the opcode out, as the 0 in each case shows, hence the separate
    // check that follows.
    EXPECT_EQ(machine.trace, c.trace);
    EXPECT_EQ(machine.trace.opcode, c.instruction.code[0]);
  }
}

TEST_F(Addressing, StackAccessesNeverReachAHandler) {
  // Each of the six instructions run below pushes or pulls at least one byte, and JSR and RTS move
  // two, so every step would show stack traffic if it were logged.
  Place(0x8000, {0x48, 0x68, 0x08, 0x28, 0x20, 0x00, 0x90});  // PHA PLA PHP PLP JSR $9000
  Place(0x9000, {0x60});                                      // RTS
  for (int i = 0; i < 6; ++i) {
    const uint16_t pc = machine.pc;
    Step();
    // This has to stop the test, because front() on an empty log is undefined.
    ASSERT_FALSE(log.empty());
    // The first entry is this step's own opcode fetch, so the log holds one instruction at a time
    // and the loop below judges only that one.
    EXPECT_EQ(log.front().address, pc);
    for (const BusAccess& access : log) {
      EXPECT_FALSE(access.address >= 0x0100 && access.address <= 0x01FF) << access;
    }
  }
  // JSR lies at $8004 to $8006, so RTS comes back to $8007. Ending there shows that all six
  // instructions ran in sequence.
  EXPECT_EQ(machine.pc, 0x8007);
}

}  // namespace
}  // namespace brimtone::test
