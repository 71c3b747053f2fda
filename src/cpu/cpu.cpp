#include "cpu/cpu.h"

#include "cpu/cpu_core.h"
#include "cpu/trace.h"
#include "machine/machine_state.h"

namespace brimtone::cpu {

constexpr uint16_t kRoutineDonePc = 0x5004;  // just past the DriverStub's HLT at $5003

BRIMTONE_INLINE bool Core::Execute(uint8_t opcode) {
  switch (opcode) {
    // clang-format off
    // ADC
    case 0x69: Adc(Imm()); break;
    case 0x65: Adc(LoadZp(Zp())); break;
    case 0x75: Adc(LoadZp(ZpX())); break;
    case 0x6D: Adc(LoadMem(Abs())); break;
    case 0x7D: Adc(LoadMem(AbsX(kPageCycle))); break;
    case 0x79: Adc(LoadMem(AbsY(kPageCycle))); break;
    case 0x61: Adc(LoadMem(IndX())); break;
    case 0x71: Adc(LoadMem(IndY(kPageCycle))); break;
    // AND
    case 0x29: And(Imm()); break;
    case 0x25: And(LoadZp(Zp())); break;
    case 0x35: And(LoadZp(ZpX())); break;
    case 0x2D: And(LoadMem(Abs())); break;
    case 0x3D: And(LoadMem(AbsX(kPageCycle))); break;
    case 0x39: And(LoadMem(AbsY(kPageCycle))); break;
    case 0x21: And(LoadMem(IndX())); break;
    case 0x31: And(LoadMem(IndY(kPageCycle))); break;
    // ASL
    case 0x0A: a = Asl(a); break;
    case 0x06: ModifyZp<&Core::Asl>(Zp()); break;
    case 0x16: ModifyZp<&Core::Asl>(ZpX()); break;
    case 0x0E: ModifyMem<&Core::Asl>(Abs()); break;
    case 0x1E: ModifyMem<&Core::Asl>(AbsX(kNoPageCycle)); break;
    // Branches
    case 0x10: Branch((p & kFlagN) == 0); break;
    case 0x30: Branch((p & kFlagN) != 0); break;
    case 0x50: Branch((p & kFlagV) == 0); break;
    case 0x70: Branch((p & kFlagV) != 0); break;
    case 0x90: Branch((p & kFlagC) == 0); break;
    case 0xB0: Branch((p & kFlagC) != 0); break;
    case 0xD0: Branch((p & kFlagZ) == 0); break;
    case 0xF0: Branch((p & kFlagZ) != 0); break;
    // BIT
    case 0x24: Bit(LoadZp(Zp())); break;
    case 0x2C: Bit(LoadMem(Abs())); break;
    // BRK
    case 0x00:
      if (Brk()) {
        machine.haltState = Jammed;
        return true;
      }
      break;
    // Flag operations
    case 0x18: p &= static_cast<uint8_t>(~kFlagC); break;
    case 0x38: p |= kFlagC; break;
    case 0x58: p &= static_cast<uint8_t>(~kFlagI); break;
    case 0x78: p |= kFlagI; break;
    case 0xB8: p &= static_cast<uint8_t>(~kFlagV); break;
    case 0xD8: p &= static_cast<uint8_t>(~kFlagD); break;
    case 0xF8: p |= kFlagD; break;
    // CMP
    case 0xC9: Cmp(Imm()); break;
    case 0xC5: Cmp(LoadZp(Zp())); break;
    case 0xD5: Cmp(LoadZp(ZpX())); break;
    case 0xCD: Cmp(LoadMem(Abs())); break;
    case 0xDD: Cmp(LoadMem(AbsX(kPageCycle))); break;
    case 0xD9: Cmp(LoadMem(AbsY(kPageCycle))); break;
    case 0xC1: Cmp(LoadMem(IndX())); break;
    case 0xD1: Cmp(LoadMem(IndY(kPageCycle))); break;
    // CPX, CPY
    case 0xE0: Cpx(Imm()); break;
    case 0xE4: Cpx(LoadZp(Zp())); break;
    case 0xEC: Cpx(LoadMem(Abs())); break;
    case 0xC0: Cpy(Imm()); break;
    case 0xC4: Cpy(LoadZp(Zp())); break;
    case 0xCC: Cpy(LoadMem(Abs())); break;
    // DEC
    case 0xC6: ModifyZp<&Core::Dec>(Zp()); break;
    case 0xD6: ModifyZp<&Core::Dec>(ZpX()); break;
    case 0xCE: ModifyMem<&Core::Dec>(Abs()); break;
    case 0xDE: ModifyMem<&Core::Dec>(AbsX(kNoPageCycle)); break;
    // DEX, DEY, INX, INY
    case 0xCA: SetNz(--x); break;
    case 0x88: SetNz(--y); break;
    case 0xE8: SetNz(++x); break;
    case 0xC8: SetNz(++y); break;
    // EOR
    case 0x49: Eor(Imm()); break;
    case 0x45: Eor(LoadZp(Zp())); break;
    case 0x55: Eor(LoadZp(ZpX())); break;
    case 0x4D: Eor(LoadMem(Abs())); break;
    case 0x5D: Eor(LoadMem(AbsX(kPageCycle))); break;
    case 0x59: Eor(LoadMem(AbsY(kPageCycle))); break;
    case 0x41: Eor(LoadMem(IndX())); break;
    case 0x51: Eor(LoadMem(IndY(kPageCycle))); break;
    // INC
    case 0xE6: ModifyZp<&Core::Inc>(Zp()); break;
    case 0xF6: ModifyZp<&Core::Inc>(ZpX()); break;
    case 0xEE: ModifyMem<&Core::Inc>(Abs()); break;
    case 0xFE: ModifyMem<&Core::Inc>(AbsX(kNoPageCycle)); break;
    // Jumps and returns
    case 0x4C: JmpAbs(); break;
    case 0x6C: JmpInd(); break;
    case 0x20: Jsr(); break;
    case 0x60: Rts(); break;
    case 0x40: Rti(); break;
    // LDA
    case 0xA9: Lda(Imm()); break;
    case 0xA5: Lda(LoadZp(Zp())); break;
    case 0xB5: Lda(LoadZp(ZpX())); break;
    case 0xAD: Lda(LoadMem(Abs())); break;
    case 0xBD: Lda(LoadMem(AbsX(kPageCycle))); break;
    case 0xB9: Lda(LoadMem(AbsY(kPageCycle))); break;
    case 0xA1: Lda(LoadMem(IndX())); break;
    case 0xB1: Lda(LoadMem(IndY(kPageCycle))); break;
    // LDX
    case 0xA2: Ldx(Imm()); break;
    case 0xA6: Ldx(LoadZp(Zp())); break;
    case 0xB6: Ldx(LoadZp(ZpY())); break;
    case 0xAE: Ldx(LoadMem(Abs())); break;
    case 0xBE: Ldx(LoadMem(AbsY(kPageCycle))); break;
    // LDY
    case 0xA0: Ldy(Imm()); break;
    case 0xA4: Ldy(LoadZp(Zp())); break;
    case 0xB4: Ldy(LoadZp(ZpX())); break;
    case 0xAC: Ldy(LoadMem(Abs())); break;
    case 0xBC: Ldy(LoadMem(AbsX(kPageCycle))); break;
    // LSR
    case 0x4A: a = Lsr(a); break;
    case 0x46: ModifyZp<&Core::Lsr>(Zp()); break;
    case 0x56: ModifyZp<&Core::Lsr>(ZpX()); break;
    case 0x4E: ModifyMem<&Core::Lsr>(Abs()); break;
    case 0x5E: ModifyMem<&Core::Lsr>(AbsX(kNoPageCycle)); break;
    // NOP, official and the one-byte unofficial forms
    case 0xEA: case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA: break;
    // ORA
    case 0x09: Ora(Imm()); break;
    case 0x05: Ora(LoadZp(Zp())); break;
    case 0x15: Ora(LoadZp(ZpX())); break;
    case 0x0D: Ora(LoadMem(Abs())); break;
    case 0x1D: Ora(LoadMem(AbsX(kPageCycle))); break;
    case 0x19: Ora(LoadMem(AbsY(kPageCycle))); break;
    case 0x01: Ora(LoadMem(IndX())); break;
    case 0x11: Ora(LoadMem(IndY(kPageCycle))); break;
    // Stack
    case 0x48: Push(a); break;
    case 0x08: Push(p | kFlagB | kFlagUnused); break;
    case 0x68: SetNz(a = Pull()); break;
    case 0x28: p = Pull(); break;
    // ROL
    case 0x2A: a = Rol(a); break;
    case 0x26: ModifyZp<&Core::Rol>(Zp()); break;
    case 0x36: ModifyZp<&Core::Rol>(ZpX()); break;
    case 0x2E: ModifyMem<&Core::Rol>(Abs()); break;
    case 0x3E: ModifyMem<&Core::Rol>(AbsX(kNoPageCycle)); break;
    // ROR
    case 0x6A: a = Ror(a); break;
    case 0x66: ModifyZp<&Core::Ror>(Zp()); break;
    case 0x76: ModifyZp<&Core::Ror>(ZpX()); break;
    case 0x6E: ModifyMem<&Core::Ror>(Abs()); break;
    case 0x7E: ModifyMem<&Core::Ror>(AbsX(kNoPageCycle)); break;
    // SBC, with the unofficial immediate form $EB
    case 0xE9: case 0xEB: Sbc(Imm()); break;
    case 0xE5: Sbc(LoadZp(Zp())); break;
    case 0xF5: Sbc(LoadZp(ZpX())); break;
    case 0xED: Sbc(LoadMem(Abs())); break;
    case 0xFD: Sbc(LoadMem(AbsX(kPageCycle))); break;
    case 0xF9: Sbc(LoadMem(AbsY(kPageCycle))); break;
    case 0xE1: Sbc(LoadMem(IndX())); break;
    case 0xF1: Sbc(LoadMem(IndY(kPageCycle))); break;
    // STA
    case 0x85: StoreZp(Zp(), a); break;
    case 0x95: StoreZp(ZpX(), a); break;
    case 0x8D: StoreMem(Abs(), a); break;
    case 0x9D: StoreMem(AbsX(kNoPageCycle), a); break;
    case 0x99: StoreMem(AbsY(kNoPageCycle), a); break;
    case 0x81: StoreMem(IndX(), a); break;
    case 0x91: StoreMem(IndY(kNoPageCycle), a); break;
    // STX, STY
    case 0x86: StoreZp(Zp(), x); break;
    case 0x96: StoreZp(ZpY(), x); break;
    case 0x8E: StoreMem(Abs(), x); break;
    case 0x84: StoreZp(Zp(), y); break;
    case 0x94: StoreZp(ZpX(), y); break;
    case 0x8C: StoreMem(Abs(), y); break;
    // Transfers
    case 0xAA: SetNz(x = a); break;
    case 0xA8: SetNz(y = a); break;
    case 0xBA: SetNz(x = sp); break;
    case 0x8A: SetNz(a = x); break;
    case 0x9A: sp = x; break;
    case 0x98: SetNz(a = y); break;

    // ---- Unofficial
    case 0x4B: Alr(Imm()); break;
    case 0x0B: case 0x2B: Anc(Imm()); break;
    case 0x6B: Arr(Imm()); break;
    case 0x8B: Xaa(Imm()); break;
    case 0xAB: Oal(Imm()); break;
    case 0xCB: Sax(Imm()); break;
    // ASO
    case 0x07: ModifyZp<&Core::Aso>(Zp()); break;
    case 0x17: ModifyZp<&Core::Aso>(ZpX()); break;
    case 0x0F: ModifyMem<&Core::Aso>(Abs()); break;
    case 0x1F: ModifyMem<&Core::Aso>(AbsX(kNoPageCycle)); break;
    case 0x1B: ModifyMem<&Core::Aso>(AbsY(kNoPageCycle)); break;
    case 0x03: ModifyMem<&Core::Aso>(IndX()); break;
    case 0x13: ModifyMem<&Core::Aso>(IndY(kNoPageCycle)); break;
    // RLA
    case 0x27: ModifyZp<&Core::Rla>(Zp()); break;
    case 0x37: ModifyZp<&Core::Rla>(ZpX()); break;
    case 0x2F: ModifyMem<&Core::Rla>(Abs()); break;
    case 0x3F: ModifyMem<&Core::Rla>(AbsX(kNoPageCycle)); break;
    case 0x3B: ModifyMem<&Core::Rla>(AbsY(kNoPageCycle)); break;
    case 0x23: ModifyMem<&Core::Rla>(IndX()); break;
    case 0x33: ModifyMem<&Core::Rla>(IndY(kNoPageCycle)); break;
    // LSE
    case 0x47: ModifyZp<&Core::Lse>(Zp()); break;
    case 0x57: ModifyZp<&Core::Lse>(ZpX()); break;
    case 0x4F: ModifyMem<&Core::Lse>(Abs()); break;
    case 0x5F: ModifyMem<&Core::Lse>(AbsX(kNoPageCycle)); break;
    case 0x5B: ModifyMem<&Core::Lse>(AbsY(kNoPageCycle)); break;
    case 0x43: ModifyMem<&Core::Lse>(IndX()); break;
    case 0x53: ModifyMem<&Core::Lse>(IndY(kNoPageCycle)); break;
    // RRA
    case 0x67: ModifyZp<&Core::Rra>(Zp()); break;
    case 0x77: ModifyZp<&Core::Rra>(ZpX()); break;
    case 0x6F: ModifyMem<&Core::Rra>(Abs()); break;
    case 0x7F: ModifyMem<&Core::Rra>(AbsX(kNoPageCycle)); break;
    case 0x7B: ModifyMem<&Core::Rra>(AbsY(kNoPageCycle)); break;
    case 0x63: ModifyMem<&Core::Rra>(IndX()); break;
    case 0x73: ModifyMem<&Core::Rra>(IndY(kNoPageCycle)); break;
    // DCM
    case 0xC7: ModifyZp<&Core::Dcm>(Zp()); break;
    case 0xD7: ModifyZp<&Core::Dcm>(ZpX()); break;
    case 0xCF: ModifyMem<&Core::Dcm>(Abs()); break;
    case 0xDF: ModifyMem<&Core::Dcm>(AbsX(kNoPageCycle)); break;
    case 0xDB: ModifyMem<&Core::Dcm>(AbsY(kNoPageCycle)); break;
    case 0xC3: ModifyMem<&Core::Dcm>(IndX()); break;
    case 0xD3: ModifyMem<&Core::Dcm>(IndY(kNoPageCycle)); break;
    // INS
    case 0xE7: ModifyZp<&Core::Ins>(Zp()); break;
    case 0xF7: ModifyZp<&Core::Ins>(ZpX()); break;
    case 0xEF: ModifyMem<&Core::Ins>(Abs()); break;
    case 0xFF: ModifyMem<&Core::Ins>(AbsX(kNoPageCycle)); break;
    case 0xFB: ModifyMem<&Core::Ins>(AbsY(kNoPageCycle)); break;
    case 0xE3: ModifyMem<&Core::Ins>(IndX()); break;
    case 0xF3: ModifyMem<&Core::Ins>(IndY(kNoPageCycle)); break;
    // AXS
    case 0x87: StoreZp(Zp(), a & x); break;
    case 0x97: StoreZp(ZpY(), a & x); break;
    case 0x8F: StoreMem(Abs(), a & x); break;
    case 0x83: StoreMem(IndX(), a & x); break;
    // LAX, LAS
    case 0xA7: Lax(LoadZp(Zp())); break;
    case 0xB7: Lax(LoadZp(ZpY())); break;
    case 0xAF: Lax(LoadMem(Abs())); break;
    case 0xBF: Lax(LoadMem(AbsY(kPageCycle))); break;
    case 0xA3: Lax(LoadMem(IndX())); break;
    case 0xB3: Lax(LoadMem(IndY(kPageCycle))); break;
    case 0xBB: Las(LoadMem(AbsY(kPageCycle))); break;
    // Stores masked with the operand's high byte + 1
    case 0x9B: Tas(AbsY(kNoPageCycle)); break;
    case 0x9C: Say(AbsX(kNoPageCycle)); break;
    case 0x9E: Xas(AbsY(kNoPageCycle)); break;
    case 0x9F: Axa(AbsY(kNoPageCycle)); break;
    case 0x93: Axa(IndY(kNoPageCycle)); break;
    // SKB skips one byte, SKW $0C two, without touching memory
    case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
    case 0x04: case 0x44: case 0x64:
    case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
      pc = static_cast<uint16_t>(pc + 1);
      break;
    case 0x0C: pc = static_cast<uint16_t>(pc + 2); break;
    case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC: SkwIndexed(); break;
    // HLT ends the routine at the DriverStub's $5003 and jams anywhere else
    case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
    case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
      machine.haltState = pc == kRoutineDonePc ? RoutineDone : Jammed;
      return true;
      // clang-format on
  }
  return false;
}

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
    const uint8_t opcode = core.Read(core.pc);
    core.cycles += CycleTable[opcode];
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
