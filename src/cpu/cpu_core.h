#pragma once

// The interpreter's working state and its building blocks: memory access,
// addressing modes and the operations. Internal to cpu.cpp; every function
// is meant to be inlined into the one dispatch loop.

#include <cstdint>
#include <cstring>

#include "cpu/cpu_tables.h"
#include "machine/fds_memory.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"

// Instrumented builds leave the inlining to the compiler: forced into the one
// interpreter function, every opcode's checks make it too large to compile
// in reasonable time.
#ifdef BRIMTONE_INSTRUMENTED
#define BRIMTONE_INLINE inline
#else
#define BRIMTONE_INLINE [[gnu::always_inline]] inline
#endif

namespace brimtone::cpu {

// Whether an indexed read pays a cycle for crossing a page.
inline constexpr bool kPageCycle = true;
inline constexpr bool kNoPageCycle = false;

// Plain memory is served in 2 KB chunks, the size of the RAM that
// $0000-$1FFF mirrors: each chunk of the address space whose read handler is
// a plain memory (ROM bank, RAM or SRAM) has its bytes in chunkReadBase, and
// each whose write handler is RAM or SRAM in chunkWriteBase; the others have
// none (0). Accesses to them need no handler call. A base is the host address
// of the chunk's memory less the chunk's first 6502 address, so that the byte
// of an address lies at base + address without masking the address.
inline constexpr int kChunkShift = 11;
inline constexpr uint16_t kChunkMask = 0x07FF;
inline constexpr int kChunkCount = 0x10000 >> kChunkShift;
inline uintptr_t chunkReadBase[kChunkCount];
inline uintptr_t chunkWriteBase[kChunkCount];

// The bank slots and handlers the bases were last mapped from.
inline const uint8_t* mappedBanks[8];
inline PageReadHandler mappedReadHandlers[16];
inline PageWriteHandler mappedWriteHandlers[16];

// A base that comes out as 0 leaves the chunk to its handler, which serves
// the same bytes.
inline uintptr_t ChunkBase(const uint8_t* memory, int chunk) {
  if (memory == nullptr) return 0;
  return reinterpret_cast<uintptr_t>(memory) - (static_cast<uintptr_t>(chunk) << kChunkShift);
}
BRIMTONE_INLINE uint8_t* HostByte(uintptr_t base, uint16_t address) {
  return reinterpret_cast<uint8_t*>(base + address);
}

// Brings the bases up to date with the handlers and bank slots. Handlers
// are only installed between runs, and only a write handler may switch
// banks, so the CPU checks for changes at the start of a run and after a
// write handler.
[[gnu::noinline]] inline void MapChunks() {
  std::memcpy(mappedBanks, machine.bankSlots, sizeof mappedBanks);
  std::memcpy(mappedReadHandlers, machine.readHandlers, sizeof mappedReadHandlers);
  std::memcpy(mappedWriteHandlers, machine.writeHandlers, sizeof mappedWriteHandlers);
  for (int chunk = 0; chunk < kChunkCount; ++chunk) {
    const int page = chunk >> 1;
    const int half = (chunk & 1) << kChunkShift;
    const PageReadHandler handler = machine.readHandlers[page];
    const uint8_t* memory = nullptr;
    if (handler == ReadRomBank) {
      const uint8_t* bank = machine.bankSlots[page & 7];
      if (bank != nullptr) memory = bank + half;
    } else if (handler == ReadRam) {
      memory = machine.ram;
    } else if (handler == ReadSram) {
      memory = machine.sram + ((page & 1) << 12) + half;
    }
    chunkReadBase[chunk] = ChunkBase(memory, chunk);
    const PageWriteHandler writeHandler = machine.writeHandlers[page];
    uint8_t* writable = nullptr;
    if (writeHandler == WriteRam) {
      writable = machine.ram;
    } else if (writeHandler == WriteSram) {
      writable = machine.sram + ((page & 1) << 12) + half;
    } else if (writeHandler == WriteFdsRam) {
      writable = machine.fdsRam + ((page - 8) << 12) + half;
    }
    chunkWriteBase[chunk] = ChunkBase(writable, chunk);
  }
}

[[gnu::noinline]] inline void MapChunksIfBanksChanged() {
  if (std::memcmp(mappedBanks, machine.bankSlots, sizeof mappedBanks) != 0) MapChunks();
}

// At the start of a run: a player's runs mostly find what the last one left.
inline void MapChunksIfChanged() {
  if (std::memcmp(mappedReadHandlers, machine.readHandlers, sizeof mappedReadHandlers) != 0 ||
      std::memcmp(mappedWriteHandlers, machine.writeHandlers, sizeof mappedWriteHandlers) != 0) {
    MapChunks();
  } else {
    MapChunksIfBanksChanged();
  }
}

// The handlers other than plain memory, kept out of line: the interpreter
// makes accesses in hundreds of places. The caller has stored its cycle count
// in machine.cycleCount, which the handler may read and advance.
[[gnu::noinline]] inline uint8_t CallReadHandler(uint16_t address) {
  return machine.readHandlers[address >> 12](address);
}
[[gnu::noinline]] inline void CallWriteHandler(uint16_t address, uint8_t value) {
  machine.writeHandlers[address >> 12](address, value);
}

// The target of the run under way. Only the budget below is tested while
// running; the target turns it back into a cycle count around handler calls.
// Kept outside Core, which the compiler then holds in registers whole.
inline uint32_t runTarget;

// Whether an RTI ends the run, and whether one did.
inline bool endRunAfterRti = false;
inline bool returnedFromInterrupt = false;
// Whether CLI, PLP and RTI, which may clear I, end the run.
inline bool endRunIfUnmasking = false;

// The registers and the cycle count live here during a run so that they stay
// in host registers. Around every handler call they are stored to the machine
// and loaded back: handlers read and advance machine.cycleCount, and as none
// of them lives across a call, the compiler is free to keep all of them in
// registers rather than in the few that calls preserve.
struct Core {
  uint16_t pc;
  uint8_t a, x, y, sp, p;
  // The cycles left to the run's target, target - cycleCount: counting them
  // down tests the target with the subtraction's own sign, and keeps the
  // target itself out of the registers. 64 bits wide, so that a cycle count
  // that wraps past 2^32 shows as the run going over, which Wrapped then
  // undoes as the plain 32-bit count would (cpu_run_test).
  int64_t budget;
  // The current opcode's byte in plain memory, if fetched from there, and
  // the bytes after it in the same chunk, which the operands and the next
  // opcode are taken from without a lookup. room is 0 for an opcode fetched
  // through a handler, and after a bank switch.
  const uint8_t* code;
  unsigned room;
  // The base of the chunk code lies in, valid while room is not 0.
  uintptr_t codeBase;

  BRIMTONE_INLINE void Load() {
    pc = machine.pc;
    a = machine.a;
    x = machine.x;
    y = machine.y;
    sp = machine.sp;
    p = machine.p;
    budget = int64_t{runTarget} - machine.cycleCount;
  }

  BRIMTONE_INLINE void Store() const {
    machine.pc = pc;
    machine.a = a;
    machine.x = x;
    machine.y = y;
    machine.sp = sp;
    machine.p = p;
    machine.cycleCount = static_cast<uint32_t>(runTarget - budget);
  }

  BRIMTONE_INLINE void Spend(unsigned cycles) { budget -= cycles; }
  // cycleCount >= the target: the budget is spent.
  BRIMTONE_INLINE bool Reached() const { return budget <= 0; }
  // A budget spent only as the 32-bit cycle count wrapped past 2^32, which
  // leaves it below the target again: the run goes on with the budget that
  // count leaves.
  BRIMTONE_INLINE bool Wrapped() {
    if (runTarget - budget <= UINT32_MAX) return false;
    budget += int64_t{1} << 32;
    return true;
  }

  // The run ends after the instruction under way, with the cycle count it
  // has; a budget already spent ends it anyway.
  BRIMTONE_INLINE void EndRunHere() {
    if (budget <= 0) return;
    runTarget = static_cast<uint32_t>(runTarget - budget);
    budget = 0;
  }

  BRIMTONE_INLINE void EndRunIfUnmasking() {
    if (endRunIfUnmasking) [[unlikely]] {
      EndRunHere();
    }
  }

  // Defined in cpu.cpp, one for each opcode: executes the instruction once
  // its opcode has been fetched; returns true when it stopped the CPU.
  template <int kOpcode>
  BRIMTONE_INLINE bool Execute();

  // ---- Trace context. Recorded whether or not a log is open: a traced call
  // may show fields that an untraced instruction left, and the stores cost
  // next to nothing.

  BRIMTONE_INLINE void NoteAddress(uint16_t address) { machine.trace.effectiveAddress = address; }
  BRIMTONE_INLINE void NoteOperand(uint16_t operand) { machine.trace.operand = operand; }
  BRIMTONE_INLINE void NoteValue(uint8_t value) { machine.trace.value = value; }

  // ---- Memory access through the page handlers. Plain memory, which serves
  // nearly every access, is read here without a call.

  BRIMTONE_INLINE uint8_t CallRead(uint16_t address) {
    Store();
    const uint8_t value = CallReadHandler(address);
    Load();
    return value;
  }

  BRIMTONE_INLINE uint8_t Read(uint16_t address) {
    const uintptr_t base = chunkReadBase[address >> kChunkShift];
    if (base != 0) return *HostByte(base, address);
    return CallRead(address);
  }

  // Any handler but plain memory and the sound port may switch banks; page
  // 5 switches them only from its bank registers on.
  BRIMTONE_INLINE void Write(uint16_t address, uint8_t value) {
    const uintptr_t base = chunkWriteBase[address >> kChunkShift];
    if (base != 0) {
      *HostByte(base, address) = value;
      return;
    }
    const PageWriteHandler handler = machine.writeHandlers[address >> 12];
    if (handler == WriteIgnored) return;
    Store();
    CallWriteHandler(address, value);
    Load();
    if (handler == WriteSoundPort || (handler == WritePage5 && address < kFirstBankRegister))
      return;
    MapChunksIfBanksChanged();
    // The bank under the current opcode may have changed: the next opcode
    // is looked up afresh.
    room = 0;
  }

  // ---- Fetch and stack.

  // The opcode at pc, when it lies in plain memory: operand bytes in the same
  // chunk are then taken from beside it without a lookup. Returns false for a
  // page served by a handler, which FetchOpcodeByHandler then reads.
  BRIMTONE_INLINE bool FetchPlainOpcode(uint8_t& opcode) {
    const uintptr_t base = chunkReadBase[pc >> kChunkShift];
    if (base == 0) [[unlikely]] {
      return false;
    }
    codeBase = base;
    code = HostByte(base, pc);
    room = kChunkMask - (pc & kChunkMask);
    opcode = *code;
    return true;
  }
  // The opcode after one of kLength bytes that left pc just past itself,
  // taken from beside it while both lie in the same chunk: the byte that
  // FetchPlainOpcode would look up, as code still points into the chunk's
  // memory unless a bank switch emptied room. As FetchPlainOpcode otherwise,
  // or with kLength 0. plain_memory_test runs code across chunk and bank
  // edges and under a bank switch.
  template <int kLength>
  BRIMTONE_INLINE bool FetchNextOpcode(uint8_t& opcode) {
    if constexpr (kLength > 0) {
      if (room >= kLength) [[likely]] {
        code += kLength;
        room -= kLength;
        opcode = *code;
        return true;
      }
    }
    return FetchPlainOpcode(opcode);
  }
  // The opcode at pc after an instruction at `from` that set pc anew (a jump,
  // a branch, a return): while both lie in the same chunk, taken through the
  // base its own opcode was fetched with, which spares the lookup the load of
  // the next opcode waits on. As FetchPlainOpcode otherwise. plain_memory_test
  // jumps within and across chunks, and out of code fetched through a handler.
  BRIMTONE_INLINE bool FetchOpcodeNear(uint16_t from, uint8_t& opcode) {
    if (room != 0 && ((pc ^ from) >> kChunkShift) == 0) [[likely]] {
      code = HostByte(codeBase, pc);
      room = kChunkMask - (pc & kChunkMask);
      opcode = *code;
      return true;
    }
    return FetchPlainOpcode(opcode);
  }
  uint8_t FetchOpcodeByHandler() {
    code = nullptr;
    room = 0;
    return CallRead(pc);
  }

  // The first operand byte, at pc = the opcode's address + 1.
  BRIMTONE_INLINE uint8_t Fetch() {
    if (room != 0) [[likely]] {
      pc = static_cast<uint16_t>(pc + 1);
      return code[1];
    }
    return Read(pc++);
  }

  // Two-byte operands are fetched high byte first; the order only shows
  // through a handler.
  BRIMTONE_INLINE uint16_t FetchWord() {
    // One load where the compiler sees the two bytes side by side.
    if (room >= 2) [[likely]] {
      pc = static_cast<uint16_t>(pc + 2);
      return static_cast<uint16_t>(code[1] | (code[2] << 8));
    }
    const uint8_t high = Read(static_cast<uint16_t>(pc + 1));
    const uint8_t low = Read(pc);
    pc = static_cast<uint16_t>(pc + 2);
    return static_cast<uint16_t>(low | (high << 8));
  }

  BRIMTONE_INLINE void Push(uint8_t value) { machine.ram[0x100 + sp--] = value; }
  BRIMTONE_INLINE uint8_t Pull() { return machine.ram[0x100 + ++sp]; }

  // An address, high byte pushed first; the two bytes are adjacent unless SP
  // wraps around the stack page between them.
  BRIMTONE_INLINE void PushWord(uint16_t value) {
    if (sp != 0x00) [[likely]] {
      uint8_t* const low = machine.ram + 0x100 + sp - 1;
      low[0] = static_cast<uint8_t>(value);
      low[1] = static_cast<uint8_t>(value >> 8);
      sp = static_cast<uint8_t>(sp - 2);
    } else {
      Push(static_cast<uint8_t>(value >> 8));
      Push(static_cast<uint8_t>(value));
    }
  }
  // The word PullWord would return, left on the stack.
  uint16_t PeekWord() const {
    const uint8_t* const stack = machine.ram + 0x100;
    return static_cast<uint16_t>(stack[static_cast<uint8_t>(sp + 1)] |
                                 (stack[static_cast<uint8_t>(sp + 2)] << 8));
  }
  BRIMTONE_INLINE uint16_t PullWord() {
    if (sp < 0xFE) [[likely]] {
      const uint8_t* const low = machine.ram + 0x100 + sp + 1;
      sp = static_cast<uint8_t>(sp + 2);
      return static_cast<uint16_t>(low[0] | (low[1] << 8));
    }
    const uint8_t low = Pull();
    const uint8_t high = Pull();
    return static_cast<uint16_t>(low | (high << 8));
  }

  BRIMTONE_INLINE void SetNz(uint8_t r) {
    p = static_cast<uint8_t>((p & ~(kFlagN | kFlagZ)) | NzFlagTable[r]);
  }
  BRIMTONE_INLINE void SetFlag(uint8_t flag, bool on) {
    p = static_cast<uint8_t>(on ? (p | flag) : (p & ~flag));
  }
  BRIMTONE_INLINE uint8_t Carry() const { return p & kFlagC; }

  // ---- Addressing modes: each returns the effective address and records
  // what the trace line shows of it.

  BRIMTONE_INLINE uint16_t Zp() {
    const uint8_t operand = Fetch();
    NoteAddress(operand);
    return operand;
  }

  BRIMTONE_INLINE uint16_t ZpIndexed(uint8_t index) {
    const uint8_t operand = Fetch();
    const uint16_t address = static_cast<uint8_t>(operand + index);
    NoteOperand(operand);
    NoteAddress(address);
    return address;
  }
  BRIMTONE_INLINE uint16_t ZpX() { return ZpIndexed(x); }
  BRIMTONE_INLINE uint16_t ZpY() { return ZpIndexed(y); }

  BRIMTONE_INLINE uint16_t Abs() {
    const uint16_t address = FetchWord();
    NoteAddress(address);
    return address;
  }

  // The page-crossing cycle is added before the data access so that its
  // handler already sees it.
  BRIMTONE_INLINE void PageCycle(bool pageCycle, uint16_t base, uint16_t address) {
    if (pageCycle && ((base ^ address) & 0xFF00) != 0) Spend(1);
  }

  BRIMTONE_INLINE uint16_t AbsIndexed(uint8_t index, bool pageCycle) {
    const uint16_t base = FetchWord();
    const auto address = static_cast<uint16_t>(base + index);
    NoteOperand(base);
    NoteAddress(address);
    PageCycle(pageCycle, base, address);
    return address;
  }
  BRIMTONE_INLINE uint16_t AbsX(bool pageCycle) { return AbsIndexed(x, pageCycle); }
  BRIMTONE_INLINE uint16_t AbsY(bool pageCycle) { return AbsIndexed(y, pageCycle); }

  // (zp,X): the pointer bytes come from RAM, wrapping within the zero page.
  BRIMTONE_INLINE uint16_t IndX() {
    const uint8_t operand = Fetch();
    const auto at = static_cast<uint8_t>(operand + x);
    const auto address =
        static_cast<uint16_t>(machine.ram[at] | (machine.ram[static_cast<uint8_t>(at + 1)] << 8));
    NoteOperand(operand);
    NoteAddress(address);
    return address;
  }

  // (zp),Y
  BRIMTONE_INLINE uint16_t IndY(bool pageCycle) {
    const uint8_t operand = Fetch();
    const auto pointer = static_cast<uint16_t>(
        machine.ram[operand] | (machine.ram[static_cast<uint8_t>(operand + 1)] << 8));
    const auto address = static_cast<uint16_t>(pointer + y);
    NoteOperand(operand);
    NoteAddress(address);
    PageCycle(pageCycle, pointer, address);
    return address;
  }

  // ---- Data access. The Zp forms go straight to RAM.

  BRIMTONE_INLINE uint8_t Imm() {
    const uint8_t value = Fetch();
    NoteValue(value);
    return value;
  }
  BRIMTONE_INLINE uint8_t LoadZp(uint16_t address) {
    const uint8_t value = machine.ram[address];
    NoteValue(value);
    return value;
  }
  BRIMTONE_INLINE uint8_t LoadMem(uint16_t address) {
    const uint8_t value = Read(address);
    NoteValue(value);
    return value;
  }
  BRIMTONE_INLINE void StoreZp(uint16_t address, uint8_t value) {
    machine.ram[address] = value;
    NoteValue(value);
  }
  BRIMTONE_INLINE void StoreMem(uint16_t address, uint8_t value) {
    Write(address, value);
    NoteValue(value);
  }

  // Read-modify-write: one read, one write of the result.
  using Modifier = uint8_t (Core::*)(uint8_t);
  template <Modifier op>
  BRIMTONE_INLINE void ModifyZp(uint16_t address) {
    const uint8_t result = (this->*op)(machine.ram[address]);
    machine.ram[address] = result;
    NoteValue(result);
  }
  template <Modifier op>
  BRIMTONE_INLINE void ModifyMem(uint16_t address) {
    const uint8_t result = (this->*op)(Read(address));
    Write(address, result);
    NoteValue(result);
  }

  // The last operand byte re-read through its handler, plus one; the
  // unofficial stores mask with it.
  BRIMTONE_INLINE uint8_t HighPlusOne() {
    return static_cast<uint8_t>(Read(static_cast<uint16_t>(pc - 1)) + 1);
  }

  // ---- Official operations.

  BRIMTONE_INLINE void Adc(uint8_t m) {
    const unsigned sum = a + m + Carry();
    SetFlag(kFlagV, (~(a ^ m) & (a ^ sum) & 0x80) != 0);
    SetFlag(kFlagC, sum > 0xFF);
    a = static_cast<uint8_t>(sum);
    SetNz(a);
  }
  BRIMTONE_INLINE void Sbc(uint8_t m) {
    const int difference = a - m - (1 - Carry());
    SetFlag(kFlagV, ((a ^ m) & (a ^ difference) & 0x80) != 0);
    SetFlag(kFlagC, difference >= 0);
    a = static_cast<uint8_t>(difference);
    SetNz(a);
  }
  BRIMTONE_INLINE void And(uint8_t m) { SetNz(a &= m); }
  BRIMTONE_INLINE void Ora(uint8_t m) { SetNz(a |= m); }
  BRIMTONE_INLINE void Eor(uint8_t m) { SetNz(a ^= m); }
  BRIMTONE_INLINE void Compare(uint8_t reg, uint8_t m) {
    SetFlag(kFlagC, reg >= m);
    SetNz(static_cast<uint8_t>(reg - m));
  }
  BRIMTONE_INLINE void Cmp(uint8_t m) { Compare(a, m); }
  BRIMTONE_INLINE void Cpx(uint8_t m) { Compare(x, m); }
  BRIMTONE_INLINE void Cpy(uint8_t m) { Compare(y, m); }
  BRIMTONE_INLINE void Bit(uint8_t m) {
    p = static_cast<uint8_t>((p & ~(kFlagN | kFlagV | kFlagZ)) | (m & (kFlagN | kFlagV)) |
                             ((a & m) == 0 ? kFlagZ : 0));
  }
  BRIMTONE_INLINE void Lda(uint8_t m) { SetNz(a = m); }
  BRIMTONE_INLINE void Ldx(uint8_t m) { SetNz(x = m); }
  BRIMTONE_INLINE void Ldy(uint8_t m) { SetNz(y = m); }

  BRIMTONE_INLINE uint8_t Asl(uint8_t m) {
    SetFlag(kFlagC, (m & 0x80) != 0);
    const auto r = static_cast<uint8_t>(m << 1);
    SetNz(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Lsr(uint8_t m) {
    SetFlag(kFlagC, (m & 0x01) != 0);
    const auto r = static_cast<uint8_t>(m >> 1);
    SetNz(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Rol(uint8_t m) {
    const auto r = static_cast<uint8_t>((m << 1) | Carry());
    SetFlag(kFlagC, (m & 0x80) != 0);
    SetNz(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Ror(uint8_t m) {
    const auto r = static_cast<uint8_t>((m >> 1) | (Carry() << 7));
    SetFlag(kFlagC, (m & 0x01) != 0);
    SetNz(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Inc(uint8_t m) {
    const auto r = static_cast<uint8_t>(m + 1);
    SetNz(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Dec(uint8_t m) {
    const auto r = static_cast<uint8_t>(m - 1);
    SetNz(r);
    return r;
  }

  // Taken or not, the branch records its offset and target.
  BRIMTONE_INLINE void Branch(bool taken) {
    const uint8_t offset = Fetch();
    const auto target = static_cast<uint16_t>(pc + static_cast<int8_t>(offset));
    NoteValue(offset);
    NoteOperand(offset);
    NoteAddress(target);
    if (taken) {
      Spend(((target ^ pc) & 0xFF00) != 0 ? 2 : 1);
      pc = target;
    }
  }

  // The address pushed is that of the JSR's last byte.
  BRIMTONE_INLINE void Jsr() {
    const auto lastByte = static_cast<uint16_t>(pc + 1);
    const uint16_t target = FetchWord();
    PushWord(lastByte);
    NoteAddress(target);
    NoteValue(0);
    pc = target;
  }
  BRIMTONE_INLINE void JmpAbs() {
    pc = FetchWord();
    NoteAddress(pc);
    NoteValue(0);
  }
  // The pointer's high byte comes from the same page as its low byte.
  BRIMTONE_INLINE void JmpInd() {
    const uint16_t pointer = FetchWord();
    const uint8_t low = Read(pointer);
    const uint8_t high = Read(static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0xFF)));
    pc = static_cast<uint16_t>(low | (high << 8));
    NoteOperand(pointer);
    NoteAddress(pc);
  }
  BRIMTONE_INLINE void Rts() { pc = static_cast<uint16_t>(PullWord() + 1); }
  BRIMTONE_INLINE void Rti() {
    p = Pull();
    pc = PullWord();
  }

  // Returns true when the vector leads to a zero byte: the CPU jams there
  // instead of looping through BRK forever.
  BRIMTONE_INLINE bool Brk() {
    pc = static_cast<uint16_t>(pc + 1);
    PushWord(pc);
    Push(p | kFlagB | kFlagUnused);
    p |= kFlagI;
    const uint8_t high = CallRead(0xFFFF);
    const uint8_t low = CallRead(0xFFFE);
    pc = static_cast<uint16_t>(low | (high << 8));
    return Read(pc) == 0;
  }

  // ---- Unofficial operations.

  BRIMTONE_INLINE uint8_t Aso(uint8_t m) {
    const uint8_t r = Asl(m);
    Ora(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Rla(uint8_t m) {
    const uint8_t r = Rol(m);
    And(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Lse(uint8_t m) {
    const uint8_t r = Lsr(m);
    Eor(r);
    return r;
  }
  // ROR leaves the old bit 0 in C, which is the carry the addition takes.
  BRIMTONE_INLINE uint8_t Rra(uint8_t m) {
    const uint8_t r = Ror(m);
    Adc(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Dcm(uint8_t m) {
    const auto r = static_cast<uint8_t>(m - 1);
    Cmp(r);
    return r;
  }
  BRIMTONE_INLINE uint8_t Ins(uint8_t m) {
    const auto r = static_cast<uint8_t>(m + 1);
    Sbc(r);
    return r;
  }
  BRIMTONE_INLINE void Lax(uint8_t m) { SetNz(a = x = m); }
  BRIMTONE_INLINE void Las(uint8_t m) { SetNz(a = x = sp = static_cast<uint8_t>(sp & m)); }
  BRIMTONE_INLINE void Alr(uint8_t m) {
    const auto t = static_cast<uint8_t>(a & m);
    SetFlag(kFlagC, (t & 0x01) != 0);
    SetNz(a = static_cast<uint8_t>(t >> 1));
  }
  BRIMTONE_INLINE void Anc(uint8_t m) {
    And(m);
    SetFlag(kFlagC, (a & 0x80) != 0);
  }
  // An AND followed by ROR A: V is left alone.
  BRIMTONE_INLINE void Arr(uint8_t m) {
    const auto t = static_cast<uint8_t>(a & m);
    a = static_cast<uint8_t>((t >> 1) | (Carry() << 7));
    SetFlag(kFlagC, (t & 0x01) != 0);
    SetNz(a);
  }
  BRIMTONE_INLINE void Xaa(uint8_t m) { SetNz(a = static_cast<uint8_t>(x & m)); }
  BRIMTONE_INLINE void Oal(uint8_t m) { SetNz(a = x = static_cast<uint8_t>(a & (m | 0xEE))); }
  // C is set on a borrow, the opposite sense to CMP.
  BRIMTONE_INLINE void Sax(uint8_t m) {
    const auto ax = static_cast<uint8_t>(a & x);
    SetFlag(kFlagC, ax < m);
    SetNz(x = static_cast<uint8_t>(ax - m));
  }
  BRIMTONE_INLINE void Tas(uint16_t address) {
    sp = static_cast<uint8_t>(a & x & HighPlusOne());
    StoreMem(address, sp);
  }
  BRIMTONE_INLINE void Say(uint16_t address) {
    y = static_cast<uint8_t>(y & HighPlusOne());
    StoreMem(address, y);
  }
  BRIMTONE_INLINE void Xas(uint16_t address) {
    x = static_cast<uint8_t>(x & HighPlusOne());
    StoreMem(address, x);
  }
  BRIMTONE_INLINE void Axa(uint16_t address) {
    Read(address);
    StoreMem(address, static_cast<uint8_t>(a & x & HighPlusOne()));
  }
  // SKW abs,X reads its address and drops the byte.
  BRIMTONE_INLINE void SkwIndexed() { LoadMem(AbsX(kPageCycle)); }
};

}  // namespace brimtone::cpu
