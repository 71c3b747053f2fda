#include "cpu/cpu.h"

#include "cpu/cpu_core.h"
#include "cpu/trace.h"
#include "cpu/trace_tables.h"
#include "machine/interrupt_stub.h"
#include "machine/machine_state.h"

namespace brimtone::cpu {

constexpr uint16_t kRoutineDonePc = 0x5004;  // just past the DriverStub's HLT at $5003

// The body of one opcode: its base cycles are counted before any of its
// accesses.
#define OP(code, ...)                          \
  template <>                                  \
  BRIMTONE_INLINE bool Core::Execute<code>() { \
    Spend(CycleTable[code]);                   \
    __VA_ARGS__;                               \
    return false;                              \
  }

// HLT ends the routine at the DriverStub's $5003 and jams anywhere else; it
// takes no cycles.
#define HLT(code)                                            \
  template <>                                                \
  BRIMTONE_INLINE bool Core::Execute<code>() {               \
    machine.haltState = pc == kRoutineDonePc  ? RoutineDone  \
                        : pc == kPlayReturnPc ? PlayReturned \
                                              : Jammed;      \
    return true;                                             \
  }

// clang-format off
// ADC
OP(0x69, Adc(Imm()))
OP(0x65, Adc(LoadZp(Zp())))
OP(0x75, Adc(LoadZp(ZpX())))
OP(0x6D, Adc(LoadMem(Abs())))
OP(0x7D, Adc(LoadMem(AbsX(kPageCycle))))
OP(0x79, Adc(LoadMem(AbsY(kPageCycle))))
OP(0x61, Adc(LoadMem(IndX())))
OP(0x71, Adc(LoadMem(IndY(kPageCycle))))
// AND
OP(0x29, And(Imm()))
OP(0x25, And(LoadZp(Zp())))
OP(0x35, And(LoadZp(ZpX())))
OP(0x2D, And(LoadMem(Abs())))
OP(0x3D, And(LoadMem(AbsX(kPageCycle))))
OP(0x39, And(LoadMem(AbsY(kPageCycle))))
OP(0x21, And(LoadMem(IndX())))
OP(0x31, And(LoadMem(IndY(kPageCycle))))
// ASL
OP(0x0A, a = Asl(a))
OP(0x06, ModifyZp<&Core::Asl>(Zp()))
OP(0x16, ModifyZp<&Core::Asl>(ZpX()))
OP(0x0E, ModifyMem<&Core::Asl>(Abs()))
OP(0x1E, ModifyMem<&Core::Asl>(AbsX(kNoPageCycle)))
// Branches
OP(0x10, Branch((p & kFlagN) == 0))
OP(0x30, Branch((p & kFlagN) != 0))
OP(0x50, Branch((p & kFlagV) == 0))
OP(0x70, Branch((p & kFlagV) != 0))
OP(0x90, Branch((p & kFlagC) == 0))
OP(0xB0, Branch((p & kFlagC) != 0))
OP(0xD0, Branch((p & kFlagZ) == 0))
OP(0xF0, Branch((p & kFlagZ) != 0))
// BIT
OP(0x24, Bit(LoadZp(Zp())))
OP(0x2C, Bit(LoadMem(Abs())))
// BRK
template <>
BRIMTONE_INLINE bool Core::Execute<0x00>() {
  Spend(CycleTable[0x00]);
  if (!Brk()) return false;
  machine.haltState = Jammed;
  return true;
}
// Flag operations
OP(0x18, p &= static_cast<uint8_t>(~kFlagC))
OP(0x38, p |= kFlagC)
OP(0x58, machine.pBeforeFlagChange = p; p &= static_cast<uint8_t>(~kFlagI); EndRunIfUnmasking())
OP(0x78, machine.pBeforeFlagChange = p; p |= kFlagI)
OP(0xB8, p &= static_cast<uint8_t>(~kFlagV))
OP(0xD8, p &= static_cast<uint8_t>(~kFlagD))
OP(0xF8, p |= kFlagD)
// CMP
OP(0xC9, Cmp(Imm()))
OP(0xC5, Cmp(LoadZp(Zp())))
OP(0xD5, Cmp(LoadZp(ZpX())))
OP(0xCD, Cmp(LoadMem(Abs())))
OP(0xDD, Cmp(LoadMem(AbsX(kPageCycle))))
OP(0xD9, Cmp(LoadMem(AbsY(kPageCycle))))
OP(0xC1, Cmp(LoadMem(IndX())))
OP(0xD1, Cmp(LoadMem(IndY(kPageCycle))))
// CPX, CPY
OP(0xE0, Cpx(Imm()))
OP(0xE4, Cpx(LoadZp(Zp())))
OP(0xEC, Cpx(LoadMem(Abs())))
OP(0xC0, Cpy(Imm()))
OP(0xC4, Cpy(LoadZp(Zp())))
OP(0xCC, Cpy(LoadMem(Abs())))
// DEC
OP(0xC6, ModifyZp<&Core::Dec>(Zp()))
OP(0xD6, ModifyZp<&Core::Dec>(ZpX()))
OP(0xCE, ModifyMem<&Core::Dec>(Abs()))
OP(0xDE, ModifyMem<&Core::Dec>(AbsX(kNoPageCycle)))
// DEX, DEY, INX, INY
OP(0xCA, SetNz(--x))
OP(0x88, SetNz(--y))
OP(0xE8, SetNz(++x))
OP(0xC8, SetNz(++y))
// EOR
OP(0x49, Eor(Imm()))
OP(0x45, Eor(LoadZp(Zp())))
OP(0x55, Eor(LoadZp(ZpX())))
OP(0x4D, Eor(LoadMem(Abs())))
OP(0x5D, Eor(LoadMem(AbsX(kPageCycle))))
OP(0x59, Eor(LoadMem(AbsY(kPageCycle))))
OP(0x41, Eor(LoadMem(IndX())))
OP(0x51, Eor(LoadMem(IndY(kPageCycle))))
// INC
OP(0xE6, ModifyZp<&Core::Inc>(Zp()))
OP(0xF6, ModifyZp<&Core::Inc>(ZpX()))
OP(0xEE, ModifyMem<&Core::Inc>(Abs()))
OP(0xFE, ModifyMem<&Core::Inc>(AbsX(kNoPageCycle)))
// Jumps and returns
OP(0x4C, JmpAbs())
OP(0x6C, JmpInd())
OP(0x20, Jsr())
OP(0x60, Rts())
// RTI ends the run when asked to, for the caller to see where it returned,
// unless into the player's own code on page 5, which holds no loop to skip.
template <>
BRIMTONE_INLINE bool Core::Execute<0x40>() {
  Spend(CycleTable[0x40]);
  Rti();
  if (endRunAfterRti && (pc >> 12) != 5) [[unlikely]] {
    returnedFromInterrupt = true;
    EndRunHere();
  }
  EndRunIfUnmasking();
  return false;
}
// LDA
OP(0xA9, Lda(Imm()))
OP(0xA5, Lda(LoadZp(Zp())))
OP(0xB5, Lda(LoadZp(ZpX())))
OP(0xAD, Lda(LoadMem(Abs())))
OP(0xBD, Lda(LoadMem(AbsX(kPageCycle))))
OP(0xB9, Lda(LoadMem(AbsY(kPageCycle))))
OP(0xA1, Lda(LoadMem(IndX())))
OP(0xB1, Lda(LoadMem(IndY(kPageCycle))))
// LDX
OP(0xA2, Ldx(Imm()))
OP(0xA6, Ldx(LoadZp(Zp())))
OP(0xB6, Ldx(LoadZp(ZpY())))
OP(0xAE, Ldx(LoadMem(Abs())))
OP(0xBE, Ldx(LoadMem(AbsY(kPageCycle))))
// LDY
OP(0xA0, Ldy(Imm()))
OP(0xA4, Ldy(LoadZp(Zp())))
OP(0xB4, Ldy(LoadZp(ZpX())))
OP(0xAC, Ldy(LoadMem(Abs())))
OP(0xBC, Ldy(LoadMem(AbsX(kPageCycle))))
// LSR
OP(0x4A, a = Lsr(a))
OP(0x46, ModifyZp<&Core::Lsr>(Zp()))
OP(0x56, ModifyZp<&Core::Lsr>(ZpX()))
OP(0x4E, ModifyMem<&Core::Lsr>(Abs()))
OP(0x5E, ModifyMem<&Core::Lsr>(AbsX(kNoPageCycle)))
// NOP, official and the one-byte unofficial forms
OP(0xEA)
OP(0x1A) OP(0x3A) OP(0x5A) OP(0x7A) OP(0xDA) OP(0xFA)
// ORA
OP(0x09, Ora(Imm()))
OP(0x05, Ora(LoadZp(Zp())))
OP(0x15, Ora(LoadZp(ZpX())))
OP(0x0D, Ora(LoadMem(Abs())))
OP(0x1D, Ora(LoadMem(AbsX(kPageCycle))))
OP(0x19, Ora(LoadMem(AbsY(kPageCycle))))
OP(0x01, Ora(LoadMem(IndX())))
OP(0x11, Ora(LoadMem(IndY(kPageCycle))))
// Stack
OP(0x48, Push(a))
OP(0x08, Push(p | kFlagB | kFlagUnused))
OP(0x68, SetNz(a = Pull()))
OP(0x28, machine.pBeforeFlagChange = p; p = Pull(); EndRunIfUnmasking())
// ROL
OP(0x2A, a = Rol(a))
OP(0x26, ModifyZp<&Core::Rol>(Zp()))
OP(0x36, ModifyZp<&Core::Rol>(ZpX()))
OP(0x2E, ModifyMem<&Core::Rol>(Abs()))
OP(0x3E, ModifyMem<&Core::Rol>(AbsX(kNoPageCycle)))
// ROR
OP(0x6A, a = Ror(a))
OP(0x66, ModifyZp<&Core::Ror>(Zp()))
OP(0x76, ModifyZp<&Core::Ror>(ZpX()))
OP(0x6E, ModifyMem<&Core::Ror>(Abs()))
OP(0x7E, ModifyMem<&Core::Ror>(AbsX(kNoPageCycle)))
// SBC, with the unofficial immediate form $EB
OP(0xE9, Sbc(Imm()))
OP(0xEB, Sbc(Imm()))
OP(0xE5, Sbc(LoadZp(Zp())))
OP(0xF5, Sbc(LoadZp(ZpX())))
OP(0xED, Sbc(LoadMem(Abs())))
OP(0xFD, Sbc(LoadMem(AbsX(kPageCycle))))
OP(0xF9, Sbc(LoadMem(AbsY(kPageCycle))))
OP(0xE1, Sbc(LoadMem(IndX())))
OP(0xF1, Sbc(LoadMem(IndY(kPageCycle))))
// STA
OP(0x85, StoreZp(Zp(), a))
OP(0x95, StoreZp(ZpX(), a))
OP(0x8D, StoreMem(Abs(), a))
OP(0x9D, StoreMem(AbsX(kNoPageCycle), a))
OP(0x99, StoreMem(AbsY(kNoPageCycle), a))
OP(0x81, StoreMem(IndX(), a))
OP(0x91, StoreMem(IndY(kNoPageCycle), a))
// STX, STY
OP(0x86, StoreZp(Zp(), x))
OP(0x96, StoreZp(ZpY(), x))
OP(0x8E, StoreMem(Abs(), x))
OP(0x84, StoreZp(Zp(), y))
OP(0x94, StoreZp(ZpX(), y))
OP(0x8C, StoreMem(Abs(), y))
// Transfers
OP(0xAA, SetNz(x = a))
OP(0xA8, SetNz(y = a))
OP(0xBA, SetNz(x = sp))
OP(0x8A, SetNz(a = x))
OP(0x9A, sp = x)
OP(0x98, SetNz(a = y))

// ---- Unofficial
OP(0x4B, Alr(Imm()))
OP(0x0B, Anc(Imm()))
OP(0x2B, Anc(Imm()))
OP(0x6B, Arr(Imm()))
OP(0x8B, Xaa(Imm()))
OP(0xAB, Oal(Imm()))
OP(0xCB, Sax(Imm()))
// ASO
OP(0x07, ModifyZp<&Core::Aso>(Zp()))
OP(0x17, ModifyZp<&Core::Aso>(ZpX()))
OP(0x0F, ModifyMem<&Core::Aso>(Abs()))
OP(0x1F, ModifyMem<&Core::Aso>(AbsX(kNoPageCycle)))
OP(0x1B, ModifyMem<&Core::Aso>(AbsY(kNoPageCycle)))
OP(0x03, ModifyMem<&Core::Aso>(IndX()))
OP(0x13, ModifyMem<&Core::Aso>(IndY(kNoPageCycle)))
// RLA
OP(0x27, ModifyZp<&Core::Rla>(Zp()))
OP(0x37, ModifyZp<&Core::Rla>(ZpX()))
OP(0x2F, ModifyMem<&Core::Rla>(Abs()))
OP(0x3F, ModifyMem<&Core::Rla>(AbsX(kNoPageCycle)))
OP(0x3B, ModifyMem<&Core::Rla>(AbsY(kNoPageCycle)))
OP(0x23, ModifyMem<&Core::Rla>(IndX()))
OP(0x33, ModifyMem<&Core::Rla>(IndY(kNoPageCycle)))
// LSE
OP(0x47, ModifyZp<&Core::Lse>(Zp()))
OP(0x57, ModifyZp<&Core::Lse>(ZpX()))
OP(0x4F, ModifyMem<&Core::Lse>(Abs()))
OP(0x5F, ModifyMem<&Core::Lse>(AbsX(kNoPageCycle)))
OP(0x5B, ModifyMem<&Core::Lse>(AbsY(kNoPageCycle)))
OP(0x43, ModifyMem<&Core::Lse>(IndX()))
OP(0x53, ModifyMem<&Core::Lse>(IndY(kNoPageCycle)))
// RRA
OP(0x67, ModifyZp<&Core::Rra>(Zp()))
OP(0x77, ModifyZp<&Core::Rra>(ZpX()))
OP(0x6F, ModifyMem<&Core::Rra>(Abs()))
OP(0x7F, ModifyMem<&Core::Rra>(AbsX(kNoPageCycle)))
OP(0x7B, ModifyMem<&Core::Rra>(AbsY(kNoPageCycle)))
OP(0x63, ModifyMem<&Core::Rra>(IndX()))
OP(0x73, ModifyMem<&Core::Rra>(IndY(kNoPageCycle)))
// DCM
OP(0xC7, ModifyZp<&Core::Dcm>(Zp()))
OP(0xD7, ModifyZp<&Core::Dcm>(ZpX()))
OP(0xCF, ModifyMem<&Core::Dcm>(Abs()))
OP(0xDF, ModifyMem<&Core::Dcm>(AbsX(kNoPageCycle)))
OP(0xDB, ModifyMem<&Core::Dcm>(AbsY(kNoPageCycle)))
OP(0xC3, ModifyMem<&Core::Dcm>(IndX()))
OP(0xD3, ModifyMem<&Core::Dcm>(IndY(kNoPageCycle)))
// INS
OP(0xE7, ModifyZp<&Core::Ins>(Zp()))
OP(0xF7, ModifyZp<&Core::Ins>(ZpX()))
OP(0xEF, ModifyMem<&Core::Ins>(Abs()))
OP(0xFF, ModifyMem<&Core::Ins>(AbsX(kNoPageCycle)))
OP(0xFB, ModifyMem<&Core::Ins>(AbsY(kNoPageCycle)))
OP(0xE3, ModifyMem<&Core::Ins>(IndX()))
OP(0xF3, ModifyMem<&Core::Ins>(IndY(kNoPageCycle)))
// AXS
OP(0x87, StoreZp(Zp(), a & x))
OP(0x97, StoreZp(ZpY(), a & x))
OP(0x8F, StoreMem(Abs(), a & x))
OP(0x83, StoreMem(IndX(), a & x))
// LAX, LAS
OP(0xA7, Lax(LoadZp(Zp())))
OP(0xB7, Lax(LoadZp(ZpY())))
OP(0xAF, Lax(LoadMem(Abs())))
OP(0xBF, Lax(LoadMem(AbsY(kPageCycle))))
OP(0xA3, Lax(LoadMem(IndX())))
OP(0xB3, Lax(LoadMem(IndY(kPageCycle))))
OP(0xBB, Las(LoadMem(AbsY(kPageCycle))))
// Stores masked with the operand's high byte + 1
OP(0x9B, Tas(AbsY(kNoPageCycle)))
OP(0x9C, Say(AbsX(kNoPageCycle)))
OP(0x9E, Xas(AbsY(kNoPageCycle)))
OP(0x9F, Axa(AbsY(kNoPageCycle)))
OP(0x93, Axa(IndY(kNoPageCycle)))
// SKB skips one byte, SKW $0C two, without touching memory
#define SKB(code) OP(code, pc = static_cast<uint16_t>(pc + 1))
SKB(0x80) SKB(0x82) SKB(0x89) SKB(0xC2) SKB(0xE2)
SKB(0x04) SKB(0x44) SKB(0x64)
SKB(0x14) SKB(0x34) SKB(0x54) SKB(0x74) SKB(0xD4) SKB(0xF4)
OP(0x0C, pc = static_cast<uint16_t>(pc + 2))
OP(0x1C, SkwIndexed()) OP(0x3C, SkwIndexed()) OP(0x5C, SkwIndexed())
OP(0x7C, SkwIndexed()) OP(0xDC, SkwIndexed()) OP(0xFC, SkwIndexed())
// HLT
HLT(0x02) HLT(0x12) HLT(0x22) HLT(0x32) HLT(0x42) HLT(0x52)
HLT(0x62) HLT(0x72) HLT(0x92) HLT(0xB2) HLT(0xD2) HLT(0xF2)
// clang-format on

#undef OP
#undef HLT
#undef SKB

}  // namespace brimtone::cpu

namespace brimtone {
namespace {

// X(0x00) X(0x01) ... X(0xFF): one X for each opcode, in order.
// clang-format off
#define BRIMTONE_OPCODE_ROW(X, h) \
  X(h##0) X(h##1) X(h##2) X(h##3) X(h##4) X(h##5) X(h##6) X(h##7) \
  X(h##8) X(h##9) X(h##A) X(h##B) X(h##C) X(h##D) X(h##E) X(h##F)
#define BRIMTONE_EACH_OPCODE(X) \
  BRIMTONE_OPCODE_ROW(X, 0x0) BRIMTONE_OPCODE_ROW(X, 0x1) BRIMTONE_OPCODE_ROW(X, 0x2) \
  BRIMTONE_OPCODE_ROW(X, 0x3) BRIMTONE_OPCODE_ROW(X, 0x4) BRIMTONE_OPCODE_ROW(X, 0x5) \
  BRIMTONE_OPCODE_ROW(X, 0x6) BRIMTONE_OPCODE_ROW(X, 0x7) BRIMTONE_OPCODE_ROW(X, 0x8) \
  BRIMTONE_OPCODE_ROW(X, 0x9) BRIMTONE_OPCODE_ROW(X, 0xA) BRIMTONE_OPCODE_ROW(X, 0xB) \
  BRIMTONE_OPCODE_ROW(X, 0xC) BRIMTONE_OPCODE_ROW(X, 0xD) BRIMTONE_OPCODE_ROW(X, 0xE) \
  BRIMTONE_OPCODE_ROW(X, 0xF)
// clang-format on

// Threaded code: every opcode body ends in its own copy of the fetch and the
// jump to the next body, so that the host predicts each jump from the opcode
// that precedes it, and there is neither a jump table's arithmetic nor a
// loop back-edge. The table of label addresses is relocated at load time like
// any table of pointers. Computed goto is a GNU extension, which GCC and Clang
// both have.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"

// The bytes of an instruction, by its addressing mode.
constexpr int InstructionLength(int opcode) {
  switch (ContextFormatTable[opcode]) {
    case kContextImplied:
    case kContextAccumulator:
      return 1;
    case kContextIndirect:
    case kContextAbsolute:
    case kContextAbsoluteX:
    case kContextAbsoluteY:
      return 3;
    default:
      return 2;
  }
}

// How the instruction that ends an untraced run finds its own address: most
// opcodes leave pc just past themselves, JSR has just pushed its address + 2,
// and BRK, RTI, RTS, the jumps and the branches keep a copy.
enum class Recall { kBehindPc, kReturnAddress, kCopy };
constexpr Recall RecallOf(int opcode) {
  if (opcode == 0x20) return Recall::kReturnAddress;
  const bool movesPc = ContextFormatTable[opcode] == kContextRelative || opcode == 0x00 ||
                       opcode == 0x40 || opcode == 0x4C || opcode == 0x60 || opcode == 0x6C;
  return movesPc ? Recall::kCopy : Recall::kBehindPc;
}

// The length of an instruction that leaves pc just past itself, for the
// fetch of the opcode after it; 0 for the others.
constexpr int SequentialLength(int opcode) {
  if (opcode < 0 || RecallOf(opcode) != Recall::kBehindPc) return 0;
  return InstructionLength(opcode);
}

// The opcode after one that leaves pc just past itself comes from beside
// it; after one that set pc anew, from beside it while in the same chunk.
template <int kOpcode>
BRIMTONE_INLINE bool FetchAfter(cpu::Core& core, uint16_t at, uint8_t& opcode) {
  if constexpr (kOpcode >= 0 && RecallOf(kOpcode) != Recall::kBehindPc) {
    return core.FetchOpcodeNear(at, opcode);
  } else {
    return core.FetchNextOpcode<SequentialLength(kOpcode)>(opcode);
  }
}

// The player's idle loop, JMP $500D at $500D, which waits for an interrupt,
// has its opcode and operands fetched through the page 5 handler. Reached
// in an untraced run, it only repeats up to the run's target, so the jumps
// are counted at once: the run ends at the first instruction boundary at or
// past the target, with what the last JMP leaves. A traced run writes a line
// for each.
bool IdlesHere(uint16_t pc) {
  if (pc != kIdleLoopAddress || machine.readHandlers[5] != ReadPage5) return false;
  const uint8_t* const loop = machine.page5 + (kIdleLoopAddress & 0x0FFF);
  return loop[0] == 0x4C && loop[1] == static_cast<uint8_t>(kIdleLoopAddress) &&
         loop[2] == static_cast<uint8_t>(kIdleLoopAddress >> 8);
}

// Built twice, so that without a log the loop neither tests for one nor
// writes the registers back after every instruction.
template <bool kTraced>
void Run(uint32_t target) {
#define BRIMTONE_BODY_ADDRESS(code) &&op_##code,
  static const void* const kBodies[256] = {BRIMTONE_EACH_OPCODE(BRIMTONE_BODY_ADDRESS)};
#undef BRIMTONE_BODY_ADDRESS

  cpu::MapChunksIfChanged();
  cpu::runTarget = target;
  cpu::Core core;
  core.Load();
  uint8_t opcode;

// Fetches the opcode at pc and jumps to its body, its cycles not yet counted.
// A traced run records the instruction here for its trace line; an untraced
// one leaves that to the instruction that ends the run, as no trace line can
// show what it records. A JSR to an RTS, as delay chains and empty
// subroutines are, jumps to it directly: the computed jump after a JSR,
// which the handler call of a preceding register write makes hard to
// predict, costs more than the whole RTS.
#define BRIMTONE_FETCH_AND_JUMP(code)                     \
  do {                                                    \
    if constexpr (kTraced) {                              \
      machine.instructionPc = core.pc;                    \
    }                                                     \
    if (!FetchAfter<code>(core, at, opcode)) [[unlikely]] \
      goto fetch_by_handler;                              \
    if constexpr (kTraced) {                              \
      machine.trace.opcode = opcode;                      \
    }                                                     \
    core.pc = static_cast<uint16_t>(core.pc + 1);         \
    if constexpr ((code) == 0x20) {                       \
      if (opcode == 0x60) goto op_0x60;                   \
    }                                                     \
    goto* kBodies[opcode];                                \
  } while (false)
// Instrumented builds share one fetch: hundreds of computed jumps of 256
// targets each make the compiler's branch analyses take minutes there.
#ifdef BRIMTONE_INSTRUMENTED
#define BRIMTONE_DISPATCH_FROM(code) goto dispatch
#else
#define BRIMTONE_DISPATCH_FROM(code) BRIMTONE_FETCH_AND_JUMP(code)
#endif

// Records the address and opcode of the untraced instruction that ends the
// run.
#define BRIMTONE_RECORD_LAST(code)                                                      \
  if constexpr (!kTraced) {                                                             \
    if constexpr (RecallOf(code) == Recall::kBehindPc) {                                \
      machine.instructionPc = static_cast<uint16_t>(core.pc - InstructionLength(code)); \
    } else if constexpr (RecallOf(code) == Recall::kReturnAddress) {                    \
      machine.instructionPc = static_cast<uint16_t>(core.PeekWord() - 2);               \
    } else {                                                                            \
      machine.instructionPc = at;                                                       \
    }                                                                                   \
    machine.trace.opcode = code;                                                        \
  }

// One opcode's body: the instruction, its trace line, and on to the next one
// while the target is not reached. The instructions that stop the CPU leave
// at once.
#define BRIMTONE_BODY(code)                                              \
  op_##code : {                                                          \
    [[maybe_unused]] const auto at = static_cast<uint16_t>(core.pc - 1); \
    if (core.Execute<code>()) {                                          \
      BRIMTONE_RECORD_LAST(code)                                         \
      goto stopped;                                                      \
    }                                                                    \
    if constexpr (kTraced) {                                             \
      core.Store();                                                      \
      TraceInstruction();                                                \
    }                                                                    \
    if (core.Reached()) {                                                \
      BRIMTONE_RECORD_LAST(code)                                         \
      goto reached;                                                      \
    }                                                                    \
    BRIMTONE_DISPATCH_FROM(code);                                        \
  }

dispatch : {
  // Unused: the fetch after no opcode looks the chunk up.
  [[maybe_unused]] constexpr uint16_t at = 0;
  BRIMTONE_FETCH_AND_JUMP(-1);
}
  BRIMTONE_EACH_OPCODE(BRIMTONE_BODY)

fetch_by_handler:
  if constexpr (!kTraced) {
    if (IdlesHere(core.pc)) [[unlikely]] {
      // The budget is above 0 at every fetch.
      constexpr int64_t kJmpCycles = CycleTable[0x4C];
      core.budget -= (core.budget + kJmpCycles - 1) / kJmpCycles * kJmpCycles;
      core.NoteAddress(kIdleLoopAddress);
      core.NoteValue(0);
      core.code = nullptr;
      core.room = 0;
      machine.instructionPc = kIdleLoopAddress;
      machine.trace.opcode = 0x4C;
      goto reached;
    }
  }
  opcode = core.FetchOpcodeByHandler();
  if constexpr (kTraced) {
    machine.trace.opcode = opcode;
  }
  core.pc = static_cast<uint16_t>(core.pc + 1);
  goto* kBodies[opcode];

stopped:
  if constexpr (kTraced) {
    core.Store();
    TraceInstruction();
  }
  goto done;
reached:
  if (core.Wrapped()) [[unlikely]] {
    goto dispatch;
  }
done:
  core.Store();
#undef BRIMTONE_BODY
#undef BRIMTONE_RECORD_LAST
#undef BRIMTONE_DISPATCH_FROM
#undef BRIMTONE_FETCH_AND_JUMP
}

#pragma GCC diagnostic pop

#undef BRIMTONE_EACH_OPCODE
#undef BRIMTONE_OPCODE_ROW

}  // namespace

void CpuEndRunAfterInstruction() { cpu::runTarget = machine.cycleCount; }

bool CpuRunUntilReturnFromInterrupt(uint32_t target) {
  if (machine.haltState == Jammed || machine.cycleCount >= target) return false;
  if (machine.traceFile != nullptr) {
    Run<true>(target);
    return false;
  }
  cpu::endRunAfterRti = true;
  cpu::returnedFromInterrupt = false;
  Run<false>(target);
  cpu::endRunAfterRti = false;
  return cpu::returnedFromInterrupt;
}

void CpuRunWhileMasked(uint32_t target) {
  cpu::endRunIfUnmasking = true;
  CpuRun(target);
  cpu::endRunIfUnmasking = false;
}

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
