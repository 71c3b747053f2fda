// Register and flag results of the arithmetic, logic, compare, shift,
// increment, load and transfer instructions.
#include <gtest/gtest.h>

#include "cpu/cpu_fixture.h"

namespace brimtone::test {
namespace {

// Short forms for the flag columns, where an entry of 0 means that no flag is set.
constexpr uint8_t N = kFlagN, V = kFlagV, D = kFlagD, Z = kFlagZ, C = kFlagC;

class Alu : public FlatBusTest {};

// One instruction on A with an immediate operand (or none).
struct AccumulatorCase {
  const char* name;
  // The opcode with its immediate byte, or the opcode alone for the shifts and rotates of A.
  std::vector<uint8_t> code;
  uint8_t a, p;
  // The full flag byte, so flags the instruction leaves alone must be listed too: LDA of zero
  // starts with C | V | N and ends with C | V | Z.
  uint8_t aOut, pOut;
};

// Overflow is about signs and carry about size. $7F + $01 = $80 turns two positive numbers
// negative, so V is set without C; $80 + $80 = $100 sets both and leaves zero. SBC takes one more
// away when C is clear, so $00 - $00 gives $FF. With D set the sums stay binary: $09 + $01 is $0A,
// not $10.
TEST_F(Alu, AccumulatorResultsAndFlags) {
  // Compares ignore the incoming carry and set C when A is not below the operand, unsigned: $7F
  // against $80 clears C, and N comes from the difference $FF. A rotate moves the old carry in and
  // the lost bit out, so ROL of $40 with C set gives $81 and clears C.
  const std::vector<AccumulatorCase> cases = {
      {"ADC adds in binary with D set", {0x69, 0x01}, 0x09, D, 0x0A, D},
      {"ADC $7F + $01 overflows", {0x69, 0x01}, 0x7F, 0, 0x80, N | V},
      {"ADC adds the carry", {0x69, 0x00}, 0xFF, C, 0x00, Z | C},
      {"ADC carries out without overflow", {0x69, 0x01}, 0xFF, 0, 0x00, Z | C},
      {"ADC $80 + $80 overflows and carries", {0x69, 0x80}, 0x80, 0, 0x00, V | Z | C},
      {"ADC clears V", {0x69, 0x01}, 0x01, V, 0x02, 0},
      {"SBC $80 - $01 overflows", {0xE9, 0x01}, 0x80, C, 0x7F, V | C},
      {"SBC subtracts the borrow", {0xE9, 0x00}, 0x00, 0, 0xFF, N},
      {"SBC equal operands", {0xE9, 0x05}, 0x05, C, 0x00, Z | C},
      {"SBC in binary with D set", {0xE9, 0x01}, 0x10, C | D, 0x0F, C | D},
      {"SBC $7F - $FF overflows with a borrow", {0xE9, 0xFF}, 0x7F, C, 0x80, N | V},
      {"SBC $EB is SBC immediate", {0xEB, 0x01}, 0x80, C, 0x7F, V | C},
      {"AND", {0x29, 0x0F}, 0xF0, N, 0x00, Z},
      {"ORA", {0x09, 0x80}, 0x01, Z, 0x81, N},
      {"EOR", {0x49, 0xFF}, 0xFF, 0, 0x00, Z},
      {"CMP equal", {0xC9, 0x42}, 0x42, 0, 0x42, Z | C},
      {"CMP less", {0xC9, 0x43}, 0x42, C, 0x42, N},
      {"CMP greater", {0xC9, 0x01}, 0x80, N, 0x80, C},
      {"CMP unsigned", {0xC9, 0x80}, 0x7F, 0, 0x7F, N},
      {"LDA zero keeps other flags", {0xA9, 0x00}, 0x12, C | V | N, 0x00, C | V | Z},
      {"LDA negative", {0xA9, 0x80}, 0x00, Z, 0x80, N},
      {"ASL A", {0x0A}, 0x81, 0, 0x02, C},
      {"ASL A to zero", {0x0A}, 0x80, 0, 0x00, Z | C},
      {"LSR A", {0x4A}, 0xFF, N, 0x7F, C},
      {"LSR A to zero", {0x4A}, 0x01, 0, 0x00, Z | C},
      {"ROL A takes the carry", {0x2A}, 0x40, C, 0x81, N},
      {"ROL A to zero", {0x2A}, 0x80, 0, 0x00, Z | C},
      {"ROR A takes the carry", {0x6A}, 0x00, C, 0x80, N},
      {"ROR A to zero", {0x6A}, 0x01, 0, 0x00, Z | C},
  };
  for (const AccumulatorCase& c : cases) {
    Reset();
    // The short row becomes a full case here. Immediate and accumulator forms all take 2 cycles,
    // so the count needs no column.
    RunCase({.name = c.name,
             .code = c.code,
             .in = {.a = c.a, .p = c.p},
             .out = {.a = c.aOut, .p = c.pOut},
             .cycles = 2});
  }
}

// BIT takes Z from the AND but N and V straight from memory: $3F AND $C0 is 0, yet bits 7 and 6 of
// $C0 set both flags. CPY of $10 against $20 borrows, which clears C, and the difference $F0 sets
// N.
TEST_F(Alu, BitAndIndexCompares) {
  RunCases({
      {.name = "BIT copies N and V from M, Z from A AND M",
       .code = {0x24, 0x10},
       .in = {.a = 0x3F},
       .out = {.a = 0x3F, .p = N | V | Z},
       .cycles = 3,
       .memoryIn = {{0x0010, 0xC0}}},
      {.name = "BIT clears N and V",
       .code = {0x2C, 0x00, 0x60},
       .in = {.a = 0x01, .p = N | V | Z | C},
       .out = {.a = 0x01, .p = C},
       .cycles = 4,
       .memoryIn = {{0x6000, 0x01}}},
      {.name = "CPX equal",
       .code = {0xE0, 0x10},
       .in = {.x = 0x10},
       .out = {.x = 0x10, .p = Z | C},
       .cycles = 2},
      {.name = "CPY less",
       .code = {0xC0, 0x20},
       .in = {.y = 0x10, .p = C},
       .out = {.y = 0x10, .p = N},
       .cycles = 2},
  });
}

// Flags of the memory forms follow the byte written back. ASL turns $81 into $02 and keeps the
// lost top bit in C; ROR of $01 with C set writes $80 and leaves C set, because bit 0 was one. INC
// and DEC wrap without setting C. The DEC case names no input because the byte starts at zero.
TEST_F(Alu, IncrementsDecrementsAndTransfers) {
  RunCases({
      {.name = "INC zp wraps to zero",
       .code = {0xE6, 0x10},
       .out = {.p = Z},
       .cycles = 5,
       .memoryIn = {{0x0010, 0xFF}},
       .memoryOut = {{0x0010, 0x00}}},
      {.name = "DEC zp wraps to $FF",
       .code = {0xC6, 0x10},
       .out = {.p = N},
       .cycles = 5,
       .memoryOut = {{0x0010, 0xFF}}},
      {.name = "ASL abs writes the result back",
       .code = {0x0E, 0x00, 0x60},
       .out = {.p = C},
       .cycles = 6,
       .memoryIn = {{0x6000, 0x81}},
       .memoryOut = {{0x6000, 0x02}}},
      {.name = "ROR zp,X",
       .code = {0x76, 0x0F},
       .in = {.x = 1, .p = C},
       .out = {.x = 1, .p = N | C},
       .cycles = 6,
       .memoryIn = {{0x0010, 0x01}},
       .memoryOut = {{0x0010, 0x80}}},
      {.name = "INX wraps", .code = {0xE8}, .in = {.x = 0xFF}, .out = {.p = Z}, .cycles = 2},
      {.name = "DEY wraps", .code = {0x88}, .out = {.y = 0xFF, .p = N}, .cycles = 2},
      {.name = "INY", .code = {0xC8}, .in = {.y = 0x7F}, .out = {.y = 0x80, .p = N}, .cycles = 2},
      {.name = "DEX", .code = {0xCA}, .in = {.x = 0x01}, .out = {.p = Z}, .cycles = 2},
      {.name = "TAX",
       .code = {0xAA},
       .in = {.a = 0x80},
       .out = {.a = 0x80, .x = 0x80, .p = N},
       .cycles = 2},
      {.name = "TAY", .code = {0xA8}, .in = {.y = 0x12}, .out = {.p = Z}, .cycles = 2},
      {.name = "TXA",
       .code = {0x8A},
       .in = {.a = 0x12, .x = 0x80},
       .out = {.a = 0x80, .x = 0x80, .p = N},
       .cycles = 2},
      {.name = "TYA", .code = {0x98}, .in = {.a = 0x12}, .out = {.p = Z}, .cycles = 2},
      {.name = "LDX zp,Y",
       .code = {0xB6, 0xFF},
       .in = {.y = 0x02},
       .out = {.x = 0x44, .y = 0x02},
       .cycles = 4,
       .memoryIn = {{0x0001, 0x44}}},
      {.name = "LDY abs,X across a page",
       .code = {0xBC, 0xF0, 0x60},
       .in = {.x = 0x10},
       .out = {.x = 0x10, .y = 0x44},
       .cycles = 5,
       .memoryIn = {{0x6100, 0x44}}},
  });
}

}  // namespace
}  // namespace brimtone::test
