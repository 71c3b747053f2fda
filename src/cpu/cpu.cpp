#include "cpu/cpu.h"

#include "cpu/cpu_core.h"
#include "cpu/trace.h"
#include "machine/machine_state.h"

namespace brimtone {
namespace {

using cpu::Core;
using cpu::kNoPageCycle;
using cpu::kPageCycle;

constexpr uint16_t kRoutineDonePc = 0x5004;  // just past the DriverStub's HLT at $5003

// Executes one instruction whose opcode has been fetched and counted.
// Returns true when it stopped the CPU.
BRIMTONE_INLINE bool Execute(Core& c, uint8_t opcode) {
  switch (opcode) {
    // clang-format off
    // ADC
    case 0x69: c.Adc(c.Imm()); break;
    case 0x65: c.Adc(c.LoadZp(c.Zp())); break;
    case 0x75: c.Adc(c.LoadZp(c.ZpX())); break;
    case 0x6D: c.Adc(c.LoadMem(c.Abs())); break;
    case 0x7D: c.Adc(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0x79: c.Adc(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0x61: c.Adc(c.LoadMem(c.IndX())); break;
    case 0x71: c.Adc(c.LoadMem(c.IndY(kPageCycle))); break;
    // AND
    case 0x29: c.And(c.Imm()); break;
    case 0x25: c.And(c.LoadZp(c.Zp())); break;
    case 0x35: c.And(c.LoadZp(c.ZpX())); break;
    case 0x2D: c.And(c.LoadMem(c.Abs())); break;
    case 0x3D: c.And(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0x39: c.And(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0x21: c.And(c.LoadMem(c.IndX())); break;
    case 0x31: c.And(c.LoadMem(c.IndY(kPageCycle))); break;
    // ASL
    case 0x0A: c.a = c.Asl(c.a); break;
    case 0x06: c.ModifyZp<&Core::Asl>(c.Zp()); break;
    case 0x16: c.ModifyZp<&Core::Asl>(c.ZpX()); break;
    case 0x0E: c.ModifyMem<&Core::Asl>(c.Abs()); break;
    case 0x1E: c.ModifyMem<&Core::Asl>(c.AbsX(kNoPageCycle)); break;
    // Branches
    case 0x10: c.Branch((c.p & kFlagN) == 0); break;
    case 0x30: c.Branch((c.p & kFlagN) != 0); break;
    case 0x50: c.Branch((c.p & kFlagV) == 0); break;
    case 0x70: c.Branch((c.p & kFlagV) != 0); break;
    case 0x90: c.Branch((c.p & kFlagC) == 0); break;
    case 0xB0: c.Branch((c.p & kFlagC) != 0); break;
    case 0xD0: c.Branch((c.p & kFlagZ) == 0); break;
    case 0xF0: c.Branch((c.p & kFlagZ) != 0); break;
    // BIT
    case 0x24: c.Bit(c.LoadZp(c.Zp())); break;
    case 0x2C: c.Bit(c.LoadMem(c.Abs())); break;
    // BRK
    case 0x00:
      if (c.Brk()) {
        machine.haltState = Jammed;
        return true;
      }
      break;
    // Flag operations
    case 0x18: c.p &= static_cast<uint8_t>(~kFlagC); break;
    case 0x38: c.p |= kFlagC; break;
    case 0x58: c.p &= static_cast<uint8_t>(~kFlagI); break;
    case 0x78: c.p |= kFlagI; break;
    case 0xB8: c.p &= static_cast<uint8_t>(~kFlagV); break;
    case 0xD8: c.p &= static_cast<uint8_t>(~kFlagD); break;
    case 0xF8: c.p |= kFlagD; break;
    // CMP
    case 0xC9: c.Cmp(c.Imm()); break;
    case 0xC5: c.Cmp(c.LoadZp(c.Zp())); break;
    case 0xD5: c.Cmp(c.LoadZp(c.ZpX())); break;
    case 0xCD: c.Cmp(c.LoadMem(c.Abs())); break;
    case 0xDD: c.Cmp(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0xD9: c.Cmp(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0xC1: c.Cmp(c.LoadMem(c.IndX())); break;
    case 0xD1: c.Cmp(c.LoadMem(c.IndY(kPageCycle))); break;
    // CPX, CPY
    case 0xE0: c.Cpx(c.Imm()); break;
    case 0xE4: c.Cpx(c.LoadZp(c.Zp())); break;
    case 0xEC: c.Cpx(c.LoadMem(c.Abs())); break;
    case 0xC0: c.Cpy(c.Imm()); break;
    case 0xC4: c.Cpy(c.LoadZp(c.Zp())); break;
    case 0xCC: c.Cpy(c.LoadMem(c.Abs())); break;
    // DEC
    case 0xC6: c.ModifyZp<&Core::Dec>(c.Zp()); break;
    case 0xD6: c.ModifyZp<&Core::Dec>(c.ZpX()); break;
    case 0xCE: c.ModifyMem<&Core::Dec>(c.Abs()); break;
    case 0xDE: c.ModifyMem<&Core::Dec>(c.AbsX(kNoPageCycle)); break;
    // DEX, DEY, INX, INY
    case 0xCA: c.SetNz(--c.x); break;
    case 0x88: c.SetNz(--c.y); break;
    case 0xE8: c.SetNz(++c.x); break;
    case 0xC8: c.SetNz(++c.y); break;
    // EOR
    case 0x49: c.Eor(c.Imm()); break;
    case 0x45: c.Eor(c.LoadZp(c.Zp())); break;
    case 0x55: c.Eor(c.LoadZp(c.ZpX())); break;
    case 0x4D: c.Eor(c.LoadMem(c.Abs())); break;
    case 0x5D: c.Eor(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0x59: c.Eor(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0x41: c.Eor(c.LoadMem(c.IndX())); break;
    case 0x51: c.Eor(c.LoadMem(c.IndY(kPageCycle))); break;
    // INC
    case 0xE6: c.ModifyZp<&Core::Inc>(c.Zp()); break;
    case 0xF6: c.ModifyZp<&Core::Inc>(c.ZpX()); break;
    case 0xEE: c.ModifyMem<&Core::Inc>(c.Abs()); break;
    case 0xFE: c.ModifyMem<&Core::Inc>(c.AbsX(kNoPageCycle)); break;
    // Jumps and returns
    case 0x4C: c.JmpAbs(); break;
    case 0x6C: c.JmpInd(); break;
    case 0x20: c.Jsr(); break;
    case 0x60: c.Rts(); break;
    case 0x40: c.Rti(); break;
    // LDA
    case 0xA9: c.Lda(c.Imm()); break;
    case 0xA5: c.Lda(c.LoadZp(c.Zp())); break;
    case 0xB5: c.Lda(c.LoadZp(c.ZpX())); break;
    case 0xAD: c.Lda(c.LoadMem(c.Abs())); break;
    case 0xBD: c.Lda(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0xB9: c.Lda(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0xA1: c.Lda(c.LoadMem(c.IndX())); break;
    case 0xB1: c.Lda(c.LoadMem(c.IndY(kPageCycle))); break;
    // LDX
    case 0xA2: c.Ldx(c.Imm()); break;
    case 0xA6: c.Ldx(c.LoadZp(c.Zp())); break;
    case 0xB6: c.Ldx(c.LoadZp(c.ZpY())); break;
    case 0xAE: c.Ldx(c.LoadMem(c.Abs())); break;
    case 0xBE: c.Ldx(c.LoadMem(c.AbsY(kPageCycle))); break;
    // LDY
    case 0xA0: c.Ldy(c.Imm()); break;
    case 0xA4: c.Ldy(c.LoadZp(c.Zp())); break;
    case 0xB4: c.Ldy(c.LoadZp(c.ZpX())); break;
    case 0xAC: c.Ldy(c.LoadMem(c.Abs())); break;
    case 0xBC: c.Ldy(c.LoadMem(c.AbsX(kPageCycle))); break;
    // LSR
    case 0x4A: c.a = c.Lsr(c.a); break;
    case 0x46: c.ModifyZp<&Core::Lsr>(c.Zp()); break;
    case 0x56: c.ModifyZp<&Core::Lsr>(c.ZpX()); break;
    case 0x4E: c.ModifyMem<&Core::Lsr>(c.Abs()); break;
    case 0x5E: c.ModifyMem<&Core::Lsr>(c.AbsX(kNoPageCycle)); break;
    // NOP, official and the one-byte unofficial forms
    case 0xEA: case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA: break;
    // ORA
    case 0x09: c.Ora(c.Imm()); break;
    case 0x05: c.Ora(c.LoadZp(c.Zp())); break;
    case 0x15: c.Ora(c.LoadZp(c.ZpX())); break;
    case 0x0D: c.Ora(c.LoadMem(c.Abs())); break;
    case 0x1D: c.Ora(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0x19: c.Ora(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0x01: c.Ora(c.LoadMem(c.IndX())); break;
    case 0x11: c.Ora(c.LoadMem(c.IndY(kPageCycle))); break;
    // Stack
    case 0x48: c.Push(c.a); break;
    case 0x08: c.Push(c.p | kFlagB | kFlagUnused); break;
    case 0x68: c.SetNz(c.a = c.Pull()); break;
    case 0x28: c.p = c.Pull(); break;
    // ROL
    case 0x2A: c.a = c.Rol(c.a); break;
    case 0x26: c.ModifyZp<&Core::Rol>(c.Zp()); break;
    case 0x36: c.ModifyZp<&Core::Rol>(c.ZpX()); break;
    case 0x2E: c.ModifyMem<&Core::Rol>(c.Abs()); break;
    case 0x3E: c.ModifyMem<&Core::Rol>(c.AbsX(kNoPageCycle)); break;
    // ROR
    case 0x6A: c.a = c.Ror(c.a); break;
    case 0x66: c.ModifyZp<&Core::Ror>(c.Zp()); break;
    case 0x76: c.ModifyZp<&Core::Ror>(c.ZpX()); break;
    case 0x6E: c.ModifyMem<&Core::Ror>(c.Abs()); break;
    case 0x7E: c.ModifyMem<&Core::Ror>(c.AbsX(kNoPageCycle)); break;
    // SBC, with the unofficial immediate form $EB
    case 0xE9: case 0xEB: c.Sbc(c.Imm()); break;
    case 0xE5: c.Sbc(c.LoadZp(c.Zp())); break;
    case 0xF5: c.Sbc(c.LoadZp(c.ZpX())); break;
    case 0xED: c.Sbc(c.LoadMem(c.Abs())); break;
    case 0xFD: c.Sbc(c.LoadMem(c.AbsX(kPageCycle))); break;
    case 0xF9: c.Sbc(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0xE1: c.Sbc(c.LoadMem(c.IndX())); break;
    case 0xF1: c.Sbc(c.LoadMem(c.IndY(kPageCycle))); break;
    // STA
    case 0x85: c.StoreZp(c.Zp(), c.a); break;
    case 0x95: c.StoreZp(c.ZpX(), c.a); break;
    case 0x8D: c.StoreMem(c.Abs(), c.a); break;
    case 0x9D: c.StoreMem(c.AbsX(kNoPageCycle), c.a); break;
    case 0x99: c.StoreMem(c.AbsY(kNoPageCycle), c.a); break;
    case 0x81: c.StoreMem(c.IndX(), c.a); break;
    case 0x91: c.StoreMem(c.IndY(kNoPageCycle), c.a); break;
    // STX, STY
    case 0x86: c.StoreZp(c.Zp(), c.x); break;
    case 0x96: c.StoreZp(c.ZpY(), c.x); break;
    case 0x8E: c.StoreMem(c.Abs(), c.x); break;
    case 0x84: c.StoreZp(c.Zp(), c.y); break;
    case 0x94: c.StoreZp(c.ZpX(), c.y); break;
    case 0x8C: c.StoreMem(c.Abs(), c.y); break;
    // Transfers
    case 0xAA: c.SetNz(c.x = c.a); break;
    case 0xA8: c.SetNz(c.y = c.a); break;
    case 0xBA: c.SetNz(c.x = c.sp); break;
    case 0x8A: c.SetNz(c.a = c.x); break;
    case 0x9A: c.sp = c.x; break;
    case 0x98: c.SetNz(c.a = c.y); break;

    // ---- Unofficial
    case 0x4B: c.Alr(c.Imm()); break;
    case 0x0B: case 0x2B: c.Anc(c.Imm()); break;
    case 0x6B: c.Arr(c.Imm()); break;
    case 0x8B: c.Xaa(c.Imm()); break;
    case 0xAB: c.Oal(c.Imm()); break;
    case 0xCB: c.Sax(c.Imm()); break;
    // ASO
    case 0x07: c.ModifyZp<&Core::Aso>(c.Zp()); break;
    case 0x17: c.ModifyZp<&Core::Aso>(c.ZpX()); break;
    case 0x0F: c.ModifyMem<&Core::Aso>(c.Abs()); break;
    case 0x1F: c.ModifyMem<&Core::Aso>(c.AbsX(kNoPageCycle)); break;
    case 0x1B: c.ModifyMem<&Core::Aso>(c.AbsY(kNoPageCycle)); break;
    case 0x03: c.ModifyMem<&Core::Aso>(c.IndX()); break;
    case 0x13: c.ModifyMem<&Core::Aso>(c.IndY(kNoPageCycle)); break;
    // RLA
    case 0x27: c.ModifyZp<&Core::Rla>(c.Zp()); break;
    case 0x37: c.ModifyZp<&Core::Rla>(c.ZpX()); break;
    case 0x2F: c.ModifyMem<&Core::Rla>(c.Abs()); break;
    case 0x3F: c.ModifyMem<&Core::Rla>(c.AbsX(kNoPageCycle)); break;
    case 0x3B: c.ModifyMem<&Core::Rla>(c.AbsY(kNoPageCycle)); break;
    case 0x23: c.ModifyMem<&Core::Rla>(c.IndX()); break;
    case 0x33: c.ModifyMem<&Core::Rla>(c.IndY(kNoPageCycle)); break;
    // LSE
    case 0x47: c.ModifyZp<&Core::Lse>(c.Zp()); break;
    case 0x57: c.ModifyZp<&Core::Lse>(c.ZpX()); break;
    case 0x4F: c.ModifyMem<&Core::Lse>(c.Abs()); break;
    case 0x5F: c.ModifyMem<&Core::Lse>(c.AbsX(kNoPageCycle)); break;
    case 0x5B: c.ModifyMem<&Core::Lse>(c.AbsY(kNoPageCycle)); break;
    case 0x43: c.ModifyMem<&Core::Lse>(c.IndX()); break;
    case 0x53: c.ModifyMem<&Core::Lse>(c.IndY(kNoPageCycle)); break;
    // RRA
    case 0x67: c.ModifyZp<&Core::Rra>(c.Zp()); break;
    case 0x77: c.ModifyZp<&Core::Rra>(c.ZpX()); break;
    case 0x6F: c.ModifyMem<&Core::Rra>(c.Abs()); break;
    case 0x7F: c.ModifyMem<&Core::Rra>(c.AbsX(kNoPageCycle)); break;
    case 0x7B: c.ModifyMem<&Core::Rra>(c.AbsY(kNoPageCycle)); break;
    case 0x63: c.ModifyMem<&Core::Rra>(c.IndX()); break;
    case 0x73: c.ModifyMem<&Core::Rra>(c.IndY(kNoPageCycle)); break;
    // DCM
    case 0xC7: c.ModifyZp<&Core::Dcm>(c.Zp()); break;
    case 0xD7: c.ModifyZp<&Core::Dcm>(c.ZpX()); break;
    case 0xCF: c.ModifyMem<&Core::Dcm>(c.Abs()); break;
    case 0xDF: c.ModifyMem<&Core::Dcm>(c.AbsX(kNoPageCycle)); break;
    case 0xDB: c.ModifyMem<&Core::Dcm>(c.AbsY(kNoPageCycle)); break;
    case 0xC3: c.ModifyMem<&Core::Dcm>(c.IndX()); break;
    case 0xD3: c.ModifyMem<&Core::Dcm>(c.IndY(kNoPageCycle)); break;
    // INS
    case 0xE7: c.ModifyZp<&Core::Ins>(c.Zp()); break;
    case 0xF7: c.ModifyZp<&Core::Ins>(c.ZpX()); break;
    case 0xEF: c.ModifyMem<&Core::Ins>(c.Abs()); break;
    case 0xFF: c.ModifyMem<&Core::Ins>(c.AbsX(kNoPageCycle)); break;
    case 0xFB: c.ModifyMem<&Core::Ins>(c.AbsY(kNoPageCycle)); break;
    case 0xE3: c.ModifyMem<&Core::Ins>(c.IndX()); break;
    case 0xF3: c.ModifyMem<&Core::Ins>(c.IndY(kNoPageCycle)); break;
    // AXS
    case 0x87: c.StoreZp(c.Zp(), c.a & c.x); break;
    case 0x97: c.StoreZp(c.ZpY(), c.a & c.x); break;
    case 0x8F: c.StoreMem(c.Abs(), c.a & c.x); break;
    case 0x83: c.StoreMem(c.IndX(), c.a & c.x); break;
    // LAX, LAS
    case 0xA7: c.Lax(c.LoadZp(c.Zp())); break;
    case 0xB7: c.Lax(c.LoadZp(c.ZpY())); break;
    case 0xAF: c.Lax(c.LoadMem(c.Abs())); break;
    case 0xBF: c.Lax(c.LoadMem(c.AbsY(kPageCycle))); break;
    case 0xA3: c.Lax(c.LoadMem(c.IndX())); break;
    case 0xB3: c.Lax(c.LoadMem(c.IndY(kPageCycle))); break;
    case 0xBB: c.Las(c.LoadMem(c.AbsY(kPageCycle))); break;
    // Stores masked with the operand's high byte + 1
    case 0x9B: c.Tas(c.AbsY(kNoPageCycle)); break;
    case 0x9C: c.Say(c.AbsX(kNoPageCycle)); break;
    case 0x9E: c.Xas(c.AbsY(kNoPageCycle)); break;
    case 0x9F: c.Axa(c.AbsY(kNoPageCycle)); break;
    case 0x93: c.Axa(c.IndY(kNoPageCycle)); break;
    // SKB skips one byte, SKW $0C two, without touching memory
    case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
    case 0x04: case 0x44: case 0x64:
    case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
      c.pc = static_cast<uint16_t>(c.pc + 1);
      break;
    case 0x0C: c.pc = static_cast<uint16_t>(c.pc + 2); break;
    case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC: c.SkwIndexed(); break;
    // HLT ends the routine at the DriverStub's $5003 and jams anywhere else
    case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
    case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
      machine.haltState = c.pc == kRoutineDonePc ? RoutineDone : Jammed;
      return true;
      // clang-format on
  }
  return false;
}

}  // namespace

void CpuRun(uint32_t target) {
  if (machine.haltState == Jammed || machine.cycleCount >= target) return;
  // The log is opened and closed only between runs.
  FILE* const traceFile = machine.traceFile;
  Core core;
  core.Load();
  bool stopped;
  do {
    machine.instructionPc = core.pc;
    const uint8_t opcode = core.FetchAt(core.pc);
    machine.cycleCount += CycleTable[opcode];
    machine.trace.opcode = opcode;
    core.pc = static_cast<uint16_t>(core.pc + 1);
    stopped = Execute(core, opcode);
    if (traceFile != nullptr) {
      core.Store();
      TraceInstruction();
    }
  } while (!stopped && machine.cycleCount < target);
  core.Store();
}

}  // namespace brimtone
