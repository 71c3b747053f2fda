// The unofficial opcodes, with this machine's own results where they differ
// from the chip's usual descriptions.
#include <gtest/gtest.h>

#include "cpu/cpu_fixture.h"

namespace brimtone::test {
namespace {

// Short names for the .p columns below. A row that leaves out .p on the output side expects these
// flags clear.
constexpr uint8_t N = kFlagN, V = kFlagV, Z = kFlagZ, C = kFlagC;

class Unofficial : public FlatBusTest {};

// Each opcode first changes M and writes it back, then uses the new M on A. The carry from the
// shift or rotate matters to the second half only for RRA, where it becomes the carry of the
// addition.
TEST_F(Unofficial, ReadModifyWriteCombinations) {
  // ASO turns C1 into 82 with C set, and 01 OR 82 = 83. RRA turns 03 into 01 with C set, so A = 10
  // + 01 + 1 = 12. With C set beforehand, 02 becomes 81 and C clears, so 7F + 81 wraps to 00 with
  // Z and C. INS makes 00 into 01, and 00 - 01 = FF leaves C clear for the borrow. The last two
  // rows cross from $60F0 to $6100 and still take their fixed 7 and 8 cycles.
  RunCases({
      {.name = "ASO shifts M left, then ORs it into A",
       .code = {0x07, 0x10},
       .in = {.a = 0x01},
       .out = {.a = 0x83, .p = N | C},
       .cycles = 5,
       .memoryIn = {{0x0010, 0xC1}},
       .memoryOut = {{0x0010, 0x82}}},
      {.name = "RLA rotates M left through C, then ANDs it into A",
       .code = {0x27, 0x10},
       .in = {.a = 0xFF, .p = C},
       .out = {.a = 0x01, .p = C},
       .cycles = 5,
       .memoryIn = {{0x0010, 0x80}},
       .memoryOut = {{0x0010, 0x01}}},
      {.name = "LSE shifts M right, then EORs it into A",
       .code = {0x47, 0x10},
       .in = {.a = 0x01},
       .out = {.a = 0x00, .p = Z | C},
       .cycles = 5,
       .memoryIn = {{0x0010, 0x03}},
       .memoryOut = {{0x0010, 0x01}}},
      {.name = "RRA adds with the bit rotated out as carry",
       .code = {0x67, 0x10},
       .in = {.a = 0x10},
       .out = {.a = 0x12},
       .cycles = 5,
       .memoryIn = {{0x0010, 0x03}},
       .memoryOut = {{0x0010, 0x01}}},
      {.name = "RRA rotates the old carry in",
       .code = {0x67, 0x10},
       .in = {.a = 0x7F, .p = C},
       .out = {.a = 0x00, .p = Z | C},
       .cycles = 5,
       .memoryIn = {{0x0010, 0x02}},
       .memoryOut = {{0x0010, 0x81}}},
      {.name = "RRA overflows like ADC",
       .code = {0x67, 0x10},
       .in = {.a = 0x7F},
       .out = {.a = 0x80, .p = N | V},
       .cycles = 5,
       .memoryIn = {{0x0010, 0x02}},
       .memoryOut = {{0x0010, 0x01}}},
      {.name = "DCM decrements M, then compares A with it",
       .code = {0xC7, 0x10},
       .in = {.a = 0x42},
       .out = {.a = 0x42, .p = Z | C},
       .cycles = 5,
       .memoryIn = {{0x0010, 0x43}},
       .memoryOut = {{0x0010, 0x42}}},
      {.name = "INS increments M, then subtracts it with borrow",
       .code = {0xE7, 0x10},
       .in = {.a = 0x00, .p = C},
       .out = {.a = 0xFF, .p = N},
       .cycles = 5,
       .memoryOut = {{0x0010, 0x01}}},
      {.name = "INS overflows like SBC",
       .code = {0xE7, 0x10},
       .in = {.a = 0x80, .p = C},
       .out = {.a = 0x7F, .p = V | C},
       .cycles = 5,
       .memoryOut = {{0x0010, 0x01}}},
      {.name = "DCM abs,Y across a page takes no extra cycle",
       .code = {0xDB, 0xF0, 0x60},
       .in = {.a = 0x10, .y = 0x10},
       .out = {.a = 0x10, .y = 0x10, .p = C},
       .cycles = 7,
       .memoryIn = {{0x6100, 0x01}},
       .memoryOut = {{0x6100, 0x00}}},
      {.name = "ASO (zp),Y across a page takes no extra cycle",
       .code = {0x13, 0x20},
       .in = {.y = 0x10},
       .out = {.a = 0x02, .y = 0x10},
       .cycles = 8,
       .memoryIn = {{0x0020, 0xF0}, {0x0021, 0x60}, {0x6100, 0x01}},
       .memoryOut = {{0x6100, 0x02}}},
  });
}

// Loads pay one cycle more when indexing crosses a page; the masked stores take the same count
// either way, as AXA (zp),Y shows with 6 cycles and no crossing.
TEST_F(Unofficial, LoadsAndStores) {
  // H is the high byte of the operand, before indexing. For TAS $12F0,Y the mask is 12 + 1 = 13,
  // so FF AND F7 AND 13 = 13 goes to SP and to $12F0 + $20 = $1310. SAY and XAS also change the
  // register they store, while AXA leaves A and X alone. AXA (zp),Y takes its mask from the
  // zero-page address, 20 + 1 = 21, not from the pointer's high byte 63.
  RunCases({
      {.name = "AXS stores A AND X and sets no flags",
       .code = {0x87, 0x10},
       .in = {.a = 0xF0, .x = 0x3C, .p = Z},
       .out = {.a = 0xF0, .x = 0x3C, .p = Z},
       .cycles = 3,
       .memoryOut = {{0x0010, 0x30}}},
      {.name = "AXS zp,Y",
       .code = {0x97, 0x10},
       .in = {.a = 0xFF, .x = 0x81, .y = 0x01},
       .out = {.a = 0xFF, .x = 0x81, .y = 0x01},
       .cycles = 4,
       .memoryOut = {{0x0011, 0x81}}},
      {.name = "LAX loads A and X",
       .code = {0xA7, 0x10},
       .out = {.a = 0x80, .x = 0x80, .p = N},
       .cycles = 3,
       .memoryIn = {{0x0010, 0x80}}},
      {.name = "LAX abs,Y across a page takes the cycle",
       .code = {0xBF, 0xF0, 0x60},
       .in = {.y = 0x10},
       .out = {.a = 0x01, .x = 0x01, .y = 0x10},
       .cycles = 5,
       .memoryIn = {{0x6100, 0x01}}},
      {.name = "LAS ANDs M into SP and copies it to A and X",
       .code = {0xBB, 0x00, 0x60},
       .in = {.sp = 0xF3},
       .out = {.a = 0x03, .x = 0x03, .sp = 0x03},
       .cycles = 4,
       .memoryIn = {{0x6000, 0x0F}}},
      {.name = "LAS across a page takes the cycle",
       .code = {0xBB, 0xF0, 0x60},
       .in = {.y = 0x10, .sp = 0x80},
       .out = {.a = 0x80, .x = 0x80, .y = 0x10, .p = N, .sp = 0x80},
       .cycles = 5,
       .memoryIn = {{0x6100, 0xFF}}},
      {.name = "TAS sets SP to A AND X AND (H + 1) and stores it",
       .code = {0x9B, 0xF0, 0x12},
       .in = {.a = 0xFF, .x = 0xF7, .y = 0x20},
       .out = {.a = 0xFF, .x = 0xF7, .y = 0x20, .sp = 0x13},
       .cycles = 5,
       .memoryOut = {{0x1310, 0x13}}},
      {.name = "SAY masks Y with H + 1 and stores it",
       .code = {0x9C, 0xF0, 0x12},
       .in = {.x = 0x20, .y = 0xFF},
       .out = {.x = 0x20, .y = 0x13},
       .cycles = 5,
       .memoryOut = {{0x1310, 0x13}}},
      {.name = "XAS masks X with H + 1 and stores it",
       .code = {0x9E, 0xF0, 0x62},
       .in = {.x = 0xFF, .y = 0x20},
       .out = {.x = 0x63, .y = 0x20},
       .cycles = 5,
       .memoryOut = {{0x6310, 0x63}}},
      {.name = "AXA abs,Y stores A AND X AND (H + 1)",
       .code = {0x9F, 0xF0, 0x62},
       .in = {.a = 0xFF, .x = 0xF1, .y = 0x20},
       .out = {.a = 0xFF, .x = 0xF1, .y = 0x20},
       .cycles = 5,
       .memoryOut = {{0x6310, 0x61}}},
      {.name = "AXA (zp),Y masks with the pointer address + 1",
       .code = {0x93, 0x20},
       .in = {.a = 0xFF, .x = 0xFF, .y = 0x05},
       .out = {.a = 0xFF, .x = 0xFF, .y = 0x05},
       .cycles = 6,
       .memoryIn = {{0x0020, 0x00}, {0x0021, 0x63}},
       .memoryOut = {{0x6305, 0x21}}},
  });
}

TEST_F(Unofficial, MaskedStoresReReadTheLastOperandByte) {
  // AXA reads its address first, then the operand's high byte again.
  Place(0x8000, {0x9F, 0xF0, 0x62});
  SetRegs({.a = 0xFF, .x = 0xFF, .y = 0x20});
  // A recognisable old value for the read that comes before the write.
  Place({{0x6310, 0x55}});
  Step();
  // The order is part of the expectation: high operand byte, low operand byte, target, high byte
  // again for the mask, then the write of 62 + 1 = 63. The last field jumps from 0 to 5 after the
  // opcode fetch, so the instruction's cycles are already counted when its operand is read.
  const std::vector<BusAccess> bus = {{'R', 0x8000, 0x9F, 0}, {'R', 0x8002, 0x62, 5},
                                      {'R', 0x8001, 0xF0, 5}, {'R', 0x6310, 0x55, 5},
                                      {'R', 0x8002, 0x62, 5}, {'W', 0x6310, 0x63, 5}};
  EXPECT_EQ(log, bus);
  EXPECT_EQ(machine.trace.value, 0x63);

  // TAS, SAY and XAS record the byte they store.
  Reset();
  Place(0x8000, {0x9C, 0xF0, 0x12});
  SetRegs({.y = 0xFF});
  Step();
  // X is 0 here, so the effective address and the unindexed operand, the first and third fields,
  // are both $12F0. The value is FF AND 13.
  EXPECT_EQ(machine.trace, (TraceContext{0x12F0, 0, 0x12F0, 0x13}));
}

TEST_F(Unofficial, ImmediateOperations) {
  // ALR makes FF AND 03 = 03, then 01 with C from the bit shifted out. ARR rotates the old C into
  // bit 7, hence FF or 7F for the same operand. XAA is X AND operand, 33 AND 0F = 03. OAL is A AND
  // (operand OR EE), so operand 00 still lets 0F AND EE = 0E through. SAX subtracts from A AND X,
  // and its C is the reverse of CMP: 05 - 07 = FE sets it, 05 - 03 = 02 clears it.
  const struct {
    const char* name;
    uint8_t opcode, operand;
    Regs in, out;
  } cases[] = {
      {"ALR ANDs, then shifts right", 0x4B, 0x03, {.a = 0xFF}, {.a = 0x01, .p = C}},
      {"ANC copies bit 7 into C", 0x0B, 0x80, {.a = 0xFF}, {.a = 0x80, .p = N | C}},
      {"ANC $2B clears C", 0x2B, 0x01, {.a = 0xFF, .p = C}, {.a = 0x01}},
      {"ARR with C set", 0x6B, 0xFF, {.a = 0xFF, .p = C}, {.a = 0xFF, .p = N | C}},
      {"ARR with C clear", 0x6B, 0xFF, {.a = 0xFF}, {.a = 0x7F, .p = C}},
      {"ARR leaves V alone", 0x6B, 0x02, {.a = 0xFF, .p = V}, {.a = 0x01, .p = V}},
      {"XAA ignores the old A", 0x8B, 0x0F, {.a = 0xFF, .x = 0x33}, {.a = 0x03, .x = 0x33}},
      {"XAA negative", 0x8B, 0xF0, {.x = 0xF0}, {.a = 0xF0, .x = 0xF0, .p = N}},
      {"OAL ORs the operand with $EE", 0xAB, 0x00, {.a = 0x0F}, {.a = 0x0E, .x = 0x0E}},
      {"OAL all set", 0xAB, 0x11, {.a = 0xFF}, {.a = 0xFF, .x = 0xFF, .p = N}},
      {"SAX borrow sets C", 0xCB, 0x07, {.a = 0x05, .x = 0x05}, {.a = 0x05, .x = 0xFE, .p = N | C}},
      {"SAX without borrow clears C",
       0xCB,
       0x03,
       {.a = 0x05, .x = 0x05, .p = C},
       {.a = 0x05, .x = 0x02}},
      {"SAX uses A AND X", 0xCB, 0x0C, {.a = 0x3C, .x = 0x0F}, {.a = 0x3C, .x = 0x00, .p = Z}},
  };
  for (const auto& c : cases) {
    Reset();
    RunCase({.name = c.name, .code = {c.opcode, c.operand}, .in = c.in, .out = c.out, .cycles = 2});
    // The trace keeps the operand, not the result left in the registers.
    EXPECT_EQ(machine.trace.value, c.operand) << c.name;
  }
}

TEST_F(Unofficial, SkipsAndNops) {
  const struct {
    uint8_t opcode;
    // The count follows the addressing mode: 2 for immediate, 3 for zero page, 4 for zero page,X.
    uint32_t cycles;
  } skb[] = {{0x80, 2}, {0x82, 2}, {0x89, 2}, {0xC2, 2}, {0xE2, 2}, {0x04, 3}, {0x44, 3},
             {0x64, 3}, {0x14, 4}, {0x34, 4}, {0x54, 4}, {0x74, 4}, {0xD4, 4}, {0xF4, 4}};
  for (const auto& c : skb) {
    SCOPED_TRACE(testing::Message() << "SKB " << std::hex << int{c.opcode});
    Reset();
    Place(0x8000, {c.opcode, 0x10});
    EXPECT_EQ(Step(), c.cycles);
    EXPECT_EQ(machine.pc, 0x8002);
    EXPECT_EQ(log.size(), 1u) << "only the opcode fetch";
    // This is why a traced SKB line repeats the operand of the instruction before it.
    EXPECT_EQ(machine.trace, kUntouchedTrace);
  }

  Reset();
  // Three bytes long, so PC must still move past an operand that is not fetched.
  Place(0x8000, {0x0C, 0x00, 0x40});
  EXPECT_EQ(Step(), 4u);
  EXPECT_EQ(machine.pc, 0x8003);
  EXPECT_EQ(log.size(), 1u) << "SKW $0C touches no memory";

  // $EA is the official NOP; the other six must behave just like it.
  const uint8_t nops[] = {0xEA, 0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA};
  for (const uint8_t opcode : nops) {
    Reset();
    RunCase({.name = "NOP", .code = {opcode}, .cycles = 2});
    EXPECT_EQ(log.size(), 1u);
  }
}

TEST_F(Unofficial, SkwIndexedReadsItsAddress) {
  const uint8_t opcodes[] = {0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC};
  for (const uint8_t opcode : opcodes) {
    SCOPED_TRACE(testing::Message() << "SKW " << std::hex << int{opcode});
    Reset();
    // $62F0 + $10 = $6300, so the index crosses a page.
    Place(0x8000, {opcode, 0xF0, 0x62});
    Place({{0x6300, 0x5A}});
    machine.x = 0x10;
    EXPECT_EQ(Step(), 5u) << "a page crossing costs a cycle";
    EXPECT_EQ(machine.pc, 0x8003);
    // Opcode, two operand bytes and the target: unlike $0C, the indexed forms do read memory, so
    // they can trigger whatever a read of that address does.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back(), (BusAccess{'R', 0x6300, 0x5A, 5}));
    // The effective address comes first and the operand before indexing third; the value is the
    // byte read and then dropped.
    EXPECT_EQ(machine.trace, (TraceContext{0x6300, 0, 0x62F0, 0x5A}));
  }
}

}  // namespace
}  // namespace brimtone::test
