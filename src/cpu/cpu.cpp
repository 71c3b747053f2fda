#include "cpu/cpu.h"

#include "cpu/cpu_core.h"
#include "cpu/trace.h"
#include "machine/machine_state.h"

namespace brimtone::cpu {

constexpr uint16_t kRoutineDonePc = 0x5004;  // just past the DriverStub's HLT at $5003

// One opcode of its own: its base cycles, a constant here, are counted before
// any of its accesses. Opcodes that share a body count theirs by lookup.
#define OP(code, ...)           \
  case code:                    \
    cycles += CycleTable[code]; \
    __VA_ARGS__;                \
    break

BRIMTONE_INLINE bool Core::Execute(uint8_t opcode) {
  switch (opcode) {
    // clang-format off
    // ADC
    OP(0x69, Adc(Imm()));
    OP(0x65, Adc(LoadZp(Zp())));
    OP(0x75, Adc(LoadZp(ZpX())));
    OP(0x6D, Adc(LoadMem(Abs())));
    OP(0x7D, Adc(LoadMem(AbsX(kPageCycle))));
    OP(0x79, Adc(LoadMem(AbsY(kPageCycle))));
    OP(0x61, Adc(LoadMem(IndX())));
    OP(0x71, Adc(LoadMem(IndY(kPageCycle))));
    // AND
    OP(0x29, And(Imm()));
    OP(0x25, And(LoadZp(Zp())));
    OP(0x35, And(LoadZp(ZpX())));
    OP(0x2D, And(LoadMem(Abs())));
    OP(0x3D, And(LoadMem(AbsX(kPageCycle))));
    OP(0x39, And(LoadMem(AbsY(kPageCycle))));
    OP(0x21, And(LoadMem(IndX())));
    OP(0x31, And(LoadMem(IndY(kPageCycle))));
    // ASL
    OP(0x0A, a = Asl(a));
    OP(0x06, ModifyZp<&Core::Asl>(Zp()));
    OP(0x16, ModifyZp<&Core::Asl>(ZpX()));
    OP(0x0E, ModifyMem<&Core::Asl>(Abs()));
    OP(0x1E, ModifyMem<&Core::Asl>(AbsX(kNoPageCycle)));
    // Branches
    OP(0x10, Branch((p & kFlagN) == 0));
    OP(0x30, Branch((p & kFlagN) != 0));
    OP(0x50, Branch((p & kFlagV) == 0));
    OP(0x70, Branch((p & kFlagV) != 0));
    OP(0x90, Branch((p & kFlagC) == 0));
    OP(0xB0, Branch((p & kFlagC) != 0));
    OP(0xD0, Branch((p & kFlagZ) == 0));
    OP(0xF0, Branch((p & kFlagZ) != 0));
    // BIT
    OP(0x24, Bit(LoadZp(Zp())));
    OP(0x2C, Bit(LoadMem(Abs())));
    // BRK
    case 0x00:
      cycles += CycleTable[0x00];
      if (Brk()) {
        machine.haltState = Jammed;
        return true;
      }
      break;
    // Flag operations
    OP(0x18, p &= static_cast<uint8_t>(~kFlagC));
    OP(0x38, p |= kFlagC);
    OP(0x58, p &= static_cast<uint8_t>(~kFlagI));
    OP(0x78, p |= kFlagI);
    OP(0xB8, p &= static_cast<uint8_t>(~kFlagV));
    OP(0xD8, p &= static_cast<uint8_t>(~kFlagD));
    OP(0xF8, p |= kFlagD);
    // CMP
    OP(0xC9, Cmp(Imm()));
    OP(0xC5, Cmp(LoadZp(Zp())));
    OP(0xD5, Cmp(LoadZp(ZpX())));
    OP(0xCD, Cmp(LoadMem(Abs())));
    OP(0xDD, Cmp(LoadMem(AbsX(kPageCycle))));
    OP(0xD9, Cmp(LoadMem(AbsY(kPageCycle))));
    OP(0xC1, Cmp(LoadMem(IndX())));
    OP(0xD1, Cmp(LoadMem(IndY(kPageCycle))));
    // CPX, CPY
    OP(0xE0, Cpx(Imm()));
    OP(0xE4, Cpx(LoadZp(Zp())));
    OP(0xEC, Cpx(LoadMem(Abs())));
    OP(0xC0, Cpy(Imm()));
    OP(0xC4, Cpy(LoadZp(Zp())));
    OP(0xCC, Cpy(LoadMem(Abs())));
    // DEC
    OP(0xC6, ModifyZp<&Core::Dec>(Zp()));
    OP(0xD6, ModifyZp<&Core::Dec>(ZpX()));
    OP(0xCE, ModifyMem<&Core::Dec>(Abs()));
    OP(0xDE, ModifyMem<&Core::Dec>(AbsX(kNoPageCycle)));
    // DEX, DEY, INX, INY
    OP(0xCA, SetNz(--x));
    OP(0x88, SetNz(--y));
    OP(0xE8, SetNz(++x));
    OP(0xC8, SetNz(++y));
    // EOR
    OP(0x49, Eor(Imm()));
    OP(0x45, Eor(LoadZp(Zp())));
    OP(0x55, Eor(LoadZp(ZpX())));
    OP(0x4D, Eor(LoadMem(Abs())));
    OP(0x5D, Eor(LoadMem(AbsX(kPageCycle))));
    OP(0x59, Eor(LoadMem(AbsY(kPageCycle))));
    OP(0x41, Eor(LoadMem(IndX())));
    OP(0x51, Eor(LoadMem(IndY(kPageCycle))));
    // INC
    OP(0xE6, ModifyZp<&Core::Inc>(Zp()));
    OP(0xF6, ModifyZp<&Core::Inc>(ZpX()));
    OP(0xEE, ModifyMem<&Core::Inc>(Abs()));
    OP(0xFE, ModifyMem<&Core::Inc>(AbsX(kNoPageCycle)));
    // Jumps and returns
    OP(0x4C, JmpAbs());
    OP(0x6C, JmpInd());
    OP(0x20, Jsr());
    OP(0x60, Rts());
    OP(0x40, Rti());
    // LDA
    OP(0xA9, Lda(Imm()));
    OP(0xA5, Lda(LoadZp(Zp())));
    OP(0xB5, Lda(LoadZp(ZpX())));
    OP(0xAD, Lda(LoadMem(Abs())));
    OP(0xBD, Lda(LoadMem(AbsX(kPageCycle))));
    OP(0xB9, Lda(LoadMem(AbsY(kPageCycle))));
    OP(0xA1, Lda(LoadMem(IndX())));
    OP(0xB1, Lda(LoadMem(IndY(kPageCycle))));
    // LDX
    OP(0xA2, Ldx(Imm()));
    OP(0xA6, Ldx(LoadZp(Zp())));
    OP(0xB6, Ldx(LoadZp(ZpY())));
    OP(0xAE, Ldx(LoadMem(Abs())));
    OP(0xBE, Ldx(LoadMem(AbsY(kPageCycle))));
    // LDY
    OP(0xA0, Ldy(Imm()));
    OP(0xA4, Ldy(LoadZp(Zp())));
    OP(0xB4, Ldy(LoadZp(ZpX())));
    OP(0xAC, Ldy(LoadMem(Abs())));
    OP(0xBC, Ldy(LoadMem(AbsX(kPageCycle))));
    // LSR
    OP(0x4A, a = Lsr(a));
    OP(0x46, ModifyZp<&Core::Lsr>(Zp()));
    OP(0x56, ModifyZp<&Core::Lsr>(ZpX()));
    OP(0x4E, ModifyMem<&Core::Lsr>(Abs()));
    OP(0x5E, ModifyMem<&Core::Lsr>(AbsX(kNoPageCycle)));
    // NOP, official and the one-byte unofficial forms
    OP(0xEA);
    case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA:
      cycles += CycleTable[opcode];
      break;
    // ORA
    OP(0x09, Ora(Imm()));
    OP(0x05, Ora(LoadZp(Zp())));
    OP(0x15, Ora(LoadZp(ZpX())));
    OP(0x0D, Ora(LoadMem(Abs())));
    OP(0x1D, Ora(LoadMem(AbsX(kPageCycle))));
    OP(0x19, Ora(LoadMem(AbsY(kPageCycle))));
    OP(0x01, Ora(LoadMem(IndX())));
    OP(0x11, Ora(LoadMem(IndY(kPageCycle))));
    // Stack
    OP(0x48, Push(a));
    OP(0x08, Push(p | kFlagB | kFlagUnused));
    OP(0x68, SetNz(a = Pull()));
    OP(0x28, p = Pull());
    // ROL
    OP(0x2A, a = Rol(a));
    OP(0x26, ModifyZp<&Core::Rol>(Zp()));
    OP(0x36, ModifyZp<&Core::Rol>(ZpX()));
    OP(0x2E, ModifyMem<&Core::Rol>(Abs()));
    OP(0x3E, ModifyMem<&Core::Rol>(AbsX(kNoPageCycle)));
    // ROR
    OP(0x6A, a = Ror(a));
    OP(0x66, ModifyZp<&Core::Ror>(Zp()));
    OP(0x76, ModifyZp<&Core::Ror>(ZpX()));
    OP(0x6E, ModifyMem<&Core::Ror>(Abs()));
    OP(0x7E, ModifyMem<&Core::Ror>(AbsX(kNoPageCycle)));
    // SBC, with the unofficial immediate form $EB
    case 0xE9: case 0xEB: cycles += CycleTable[opcode]; Sbc(Imm()); break;
    OP(0xE5, Sbc(LoadZp(Zp())));
    OP(0xF5, Sbc(LoadZp(ZpX())));
    OP(0xED, Sbc(LoadMem(Abs())));
    OP(0xFD, Sbc(LoadMem(AbsX(kPageCycle))));
    OP(0xF9, Sbc(LoadMem(AbsY(kPageCycle))));
    OP(0xE1, Sbc(LoadMem(IndX())));
    OP(0xF1, Sbc(LoadMem(IndY(kPageCycle))));
    // STA
    OP(0x85, StoreZp(Zp(), a));
    OP(0x95, StoreZp(ZpX(), a));
    OP(0x8D, StoreMem(Abs(), a));
    OP(0x9D, StoreMem(AbsX(kNoPageCycle), a));
    OP(0x99, StoreMem(AbsY(kNoPageCycle), a));
    OP(0x81, StoreMem(IndX(), a));
    OP(0x91, StoreMem(IndY(kNoPageCycle), a));
    // STX, STY
    OP(0x86, StoreZp(Zp(), x));
    OP(0x96, StoreZp(ZpY(), x));
    OP(0x8E, StoreMem(Abs(), x));
    OP(0x84, StoreZp(Zp(), y));
    OP(0x94, StoreZp(ZpX(), y));
    OP(0x8C, StoreMem(Abs(), y));
    // Transfers
    OP(0xAA, SetNz(x = a));
    OP(0xA8, SetNz(y = a));
    OP(0xBA, SetNz(x = sp));
    OP(0x8A, SetNz(a = x));
    OP(0x9A, sp = x);
    OP(0x98, SetNz(a = y));

    // ---- Unofficial
    OP(0x4B, Alr(Imm()));
    case 0x0B: case 0x2B: cycles += CycleTable[opcode]; Anc(Imm()); break;
    OP(0x6B, Arr(Imm()));
    OP(0x8B, Xaa(Imm()));
    OP(0xAB, Oal(Imm()));
    OP(0xCB, Sax(Imm()));
    // ASO
    OP(0x07, ModifyZp<&Core::Aso>(Zp()));
    OP(0x17, ModifyZp<&Core::Aso>(ZpX()));
    OP(0x0F, ModifyMem<&Core::Aso>(Abs()));
    OP(0x1F, ModifyMem<&Core::Aso>(AbsX(kNoPageCycle)));
    OP(0x1B, ModifyMem<&Core::Aso>(AbsY(kNoPageCycle)));
    OP(0x03, ModifyMem<&Core::Aso>(IndX()));
    OP(0x13, ModifyMem<&Core::Aso>(IndY(kNoPageCycle)));
    // RLA
    OP(0x27, ModifyZp<&Core::Rla>(Zp()));
    OP(0x37, ModifyZp<&Core::Rla>(ZpX()));
    OP(0x2F, ModifyMem<&Core::Rla>(Abs()));
    OP(0x3F, ModifyMem<&Core::Rla>(AbsX(kNoPageCycle)));
    OP(0x3B, ModifyMem<&Core::Rla>(AbsY(kNoPageCycle)));
    OP(0x23, ModifyMem<&Core::Rla>(IndX()));
    OP(0x33, ModifyMem<&Core::Rla>(IndY(kNoPageCycle)));
    // LSE
    OP(0x47, ModifyZp<&Core::Lse>(Zp()));
    OP(0x57, ModifyZp<&Core::Lse>(ZpX()));
    OP(0x4F, ModifyMem<&Core::Lse>(Abs()));
    OP(0x5F, ModifyMem<&Core::Lse>(AbsX(kNoPageCycle)));
    OP(0x5B, ModifyMem<&Core::Lse>(AbsY(kNoPageCycle)));
    OP(0x43, ModifyMem<&Core::Lse>(IndX()));
    OP(0x53, ModifyMem<&Core::Lse>(IndY(kNoPageCycle)));
    // RRA
    OP(0x67, ModifyZp<&Core::Rra>(Zp()));
    OP(0x77, ModifyZp<&Core::Rra>(ZpX()));
    OP(0x6F, ModifyMem<&Core::Rra>(Abs()));
    OP(0x7F, ModifyMem<&Core::Rra>(AbsX(kNoPageCycle)));
    OP(0x7B, ModifyMem<&Core::Rra>(AbsY(kNoPageCycle)));
    OP(0x63, ModifyMem<&Core::Rra>(IndX()));
    OP(0x73, ModifyMem<&Core::Rra>(IndY(kNoPageCycle)));
    // DCM
    OP(0xC7, ModifyZp<&Core::Dcm>(Zp()));
    OP(0xD7, ModifyZp<&Core::Dcm>(ZpX()));
    OP(0xCF, ModifyMem<&Core::Dcm>(Abs()));
    OP(0xDF, ModifyMem<&Core::Dcm>(AbsX(kNoPageCycle)));
    OP(0xDB, ModifyMem<&Core::Dcm>(AbsY(kNoPageCycle)));
    OP(0xC3, ModifyMem<&Core::Dcm>(IndX()));
    OP(0xD3, ModifyMem<&Core::Dcm>(IndY(kNoPageCycle)));
    // INS
    OP(0xE7, ModifyZp<&Core::Ins>(Zp()));
    OP(0xF7, ModifyZp<&Core::Ins>(ZpX()));
    OP(0xEF, ModifyMem<&Core::Ins>(Abs()));
    OP(0xFF, ModifyMem<&Core::Ins>(AbsX(kNoPageCycle)));
    OP(0xFB, ModifyMem<&Core::Ins>(AbsY(kNoPageCycle)));
    OP(0xE3, ModifyMem<&Core::Ins>(IndX()));
    OP(0xF3, ModifyMem<&Core::Ins>(IndY(kNoPageCycle)));
    // AXS
    OP(0x87, StoreZp(Zp(), a & x));
    OP(0x97, StoreZp(ZpY(), a & x));
    OP(0x8F, StoreMem(Abs(), a & x));
    OP(0x83, StoreMem(IndX(), a & x));
    // LAX, LAS
    OP(0xA7, Lax(LoadZp(Zp())));
    OP(0xB7, Lax(LoadZp(ZpY())));
    OP(0xAF, Lax(LoadMem(Abs())));
    OP(0xBF, Lax(LoadMem(AbsY(kPageCycle))));
    OP(0xA3, Lax(LoadMem(IndX())));
    OP(0xB3, Lax(LoadMem(IndY(kPageCycle))));
    OP(0xBB, Las(LoadMem(AbsY(kPageCycle))));
    // Stores masked with the operand's high byte + 1
    OP(0x9B, Tas(AbsY(kNoPageCycle)));
    OP(0x9C, Say(AbsX(kNoPageCycle)));
    OP(0x9E, Xas(AbsY(kNoPageCycle)));
    OP(0x9F, Axa(AbsY(kNoPageCycle)));
    OP(0x93, Axa(IndY(kNoPageCycle)));
    // SKB skips one byte, SKW $0C two, without touching memory
    case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
    case 0x04: case 0x44: case 0x64:
    case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
      cycles += CycleTable[opcode];
      pc = static_cast<uint16_t>(pc + 1);
      break;
    OP(0x0C, pc = static_cast<uint16_t>(pc + 2));
    case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
      cycles += CycleTable[opcode];
      SkwIndexed();
      break;
    // HLT ends the routine at the DriverStub's $5003 and jams anywhere else;
    // it takes no cycles
    case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
    case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
      machine.haltState = pc == kRoutineDonePc ? RoutineDone : Jammed;
      return true;
      // clang-format on
  }
  return false;
}

#undef OP

}  // namespace brimtone::cpu

namespace brimtone {
namespace {

// Built twice, so that without a log the loop neither tests for one nor
// writes the registers back after every instruction.
template <bool kTraced>
void Run(uint32_t target) {
  cpu::MapChunks();
  cpu::Core core;
  core.Load();
  for (;;) {
    machine.instructionPc = core.pc;
    const uint8_t opcode = core.FetchOpcode();
    machine.trace.opcode = opcode;
    core.pc = static_cast<uint16_t>(core.pc + 1);
    const bool stopped = core.Execute(opcode);
    if constexpr (kTraced) {
      core.Store();
      TraceInstruction();
    }
    if (stopped || core.cycles >= target) break;
  }
  core.Store();
}

}  // namespace

void CpuRun(uint32_t target) {
  if (machine.haltState == Jammed || machine.cycleCount >= target) return;
  // The log is opened and closed only between runs.
  if (machine.traceFile != nullptr) {
    Run<true>(target);
  } else {
    Run<false>(target);
  }
}

}  // namespace brimtone
