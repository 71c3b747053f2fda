#include "cpu/wait_loop.h"

#include <array>

#include "cpu/cpu.h"
#include "machine/interrupt_sources.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"

namespace brimtone {
namespace {

// What an instruction a wait loop may hold reads, besides its own bytes.
enum class Reads : uint8_t {
  kRefused,    // writes, uses the stack, changes I or PC otherwise
  kNothing,    // implied, immediate, or the skips that touch no memory
  kZeroPage,   // RAM, whatever the index
  kAbsolute,   // the operand's address
  kIndexed,    // the operand's address up to 255 bytes on
  kIndirectY,  // the zero-page pointer's address up to 255 bytes on
  kBranch,     // a conditional branch
  kJump,       // JMP absolute
};

struct Shape {
  Reads reads = Reads::kRefused;
  uint8_t length = 0;
};

constexpr Shape ShapeOf(int opcode) {
  // ORA, AND, EOR, ADC, LDA, CMP, SBC by their addressing mode; (zp,X)'s
  // pointer moves with X, so it is refused.
  if ((opcode & 0x03) == 0x01 && (opcode >> 5) != 4) {
    switch ((opcode >> 2) & 7) {
      case 1:
      case 5:
        return {Reads::kZeroPage, 2};
      case 2:
        return {Reads::kNothing, 2};
      case 3:
        return {Reads::kAbsolute, 3};
      case 4:
        return {Reads::kIndirectY, 2};
      case 6:
      case 7:
        return {Reads::kIndexed, 3};
      default:
        return {};
    }
  }
  // clang-format off
  switch (opcode) {
    // Transfers, counts, flags other than I, shifts of A, NOPs.
    case 0xAA: case 0xA8: case 0xBA: case 0x8A: case 0x9A: case 0x98:
    case 0xCA: case 0x88: case 0xE8: case 0xC8:
    case 0x18: case 0x38: case 0xB8: case 0xD8: case 0xF8:
    case 0x0A: case 0x4A: case 0x2A: case 0x6A:
    case 0xEA: case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA:
      return {Reads::kNothing, 1};
    // Immediates, and the one-byte skips.
    case 0xA2: case 0xA0: case 0xE0: case 0xC0: case 0xEB:
    case 0x4B: case 0x0B: case 0x2B: case 0x6B: case 0x8B: case 0xAB: case 0xCB:
    case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2: case 0x04: case 0x44: case 0x64:
    case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
      return {Reads::kNothing, 2};
    case 0x0C:
      return {Reads::kNothing, 3};
    // LDX, LDY, CPX, CPY, BIT, LAX from the zero page.
    case 0xA6: case 0xB6: case 0xA4: case 0xB4: case 0xE4: case 0xC4: case 0x24:
    case 0xA7: case 0xB7:
      return {Reads::kZeroPage, 2};
    case 0xAE: case 0xAC: case 0xEC: case 0xCC: case 0x2C: case 0xAF:
      return {Reads::kAbsolute, 3};
    // LDX, LDY, LAX, LAS indexed, and the two-byte skips that read.
    case 0xBE: case 0xBC: case 0xBF: case 0xBB:
    case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
      return {Reads::kIndexed, 3};
    case 0xB3:
      return {Reads::kIndirectY, 2};
    case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0:
      return {Reads::kBranch, 2};
    case 0x4C:
      return {Reads::kJump, 3};
    default:
      return {};
  }
  // clang-format on
}

constexpr std::array<Shape, 256> kShapes = [] {
  std::array<Shape, 256> shapes{};
  for (int opcode = 0; opcode < 256; ++opcode) shapes[opcode] = ShapeOf(opcode);
  return shapes;
}();

// Pages whose reads change nothing and always give the same byte while
// nothing is written: ROM, RAM, SRAM, open bus, the vector page of a file
// with interrupts. Not page 5, whose idle loop the interpreter skips itself.
bool ReadsChangeNothing(uint16_t address) {
  const PageReadHandler handler = machine.readHandlers[address >> 12];
  return handler == ReadRomBank || handler == ReadRam || handler == ReadSram ||
         handler == ReadOpenBus || handler == ReadTopPage;
}

uint8_t Peek(uint16_t address) { return machine.readHandlers[address >> 12](address); }

// Whether reads of [from, from + 255], wrapping at $FFFF, change nothing.
bool PageOnChangesNothing(uint16_t from) {
  return ReadsChangeNothing(from) && ReadsChangeNothing(static_cast<uint16_t>(from + 0xFF));
}

struct Instruction {
  Reads reads;
  uint8_t length;
  uint16_t target;  // of a branch or jump
};

// The instruction at `at`, if a wait loop may hold it: its bytes and what it
// reads all in memory whose reads change nothing.
bool Decode(uint32_t at, Instruction& instruction) {
  if (!ReadsChangeNothing(static_cast<uint16_t>(at))) return false;
  const Shape shape = kShapes[Peek(static_cast<uint16_t>(at))];
  if (shape.reads == Reads::kRefused || at + shape.length > 0x10000) return false;
  for (int i = 1; i < shape.length; ++i) {
    if (!ReadsChangeNothing(static_cast<uint16_t>(at + i))) return false;
  }
  const uint8_t low = shape.length > 1 ? Peek(static_cast<uint16_t>(at + 1)) : 0;
  const uint8_t high = shape.length > 2 ? Peek(static_cast<uint16_t>(at + 2)) : 0;
  const auto operand = static_cast<uint16_t>(low | (high << 8));
  instruction = {shape.reads, shape.length, 0};
  switch (shape.reads) {
    case Reads::kAbsolute:
      return ReadsChangeNothing(operand);
    case Reads::kIndexed:
      return PageOnChangesNothing(operand);
    case Reads::kIndirectY:
      // Nothing in the loop writes the pointer.
      return PageOnChangesNothing(static_cast<uint16_t>(
          machine.ram[low] | (machine.ram[static_cast<uint8_t>(low + 1)] << 8)));
    case Reads::kBranch:
      instruction.target = static_cast<uint16_t>(at + 2 + static_cast<int8_t>(low));
      return true;
    case Reads::kJump:
      instruction.target = operand;
      return true;
    default:
      return true;
  }
}

// Long enough for any loop that only waits.
constexpr int kMaxInstructions = 16;

// The loop around pc: from head straight on to the branch or jump back to
// head at last, with no other branch but out of it.
struct WaitLoop {
  uint16_t head;
  uint16_t last;
  int instructions;
};

bool FindWaitLoop(uint16_t pc, WaitLoop& loop) {
  // The player's own code, where most runs of the NSF2 programs start.
  if ((pc >> 12) == 5) return false;
  Instruction instruction{};
  // On from pc to the first branch or jump back to it or before it.
  uint32_t at = pc;
  for (int count = 0;; ++count) {
    if (count == kMaxInstructions || !Decode(at, instruction)) return false;
    const bool control = instruction.reads == Reads::kBranch || instruction.reads == Reads::kJump;
    if (control && instruction.target <= pc) break;
    if (instruction.reads == Reads::kJump) return false;
    at += instruction.length;
  }
  loop.head = instruction.target;
  loop.last = static_cast<uint16_t>(at);
  // The whole of it from its head, which must come to pc and last on
  // instruction boundaries.
  bool throughPc = false;
  at = loop.head;
  for (loop.instructions = 1;; ++loop.instructions) {
    if (loop.instructions > kMaxInstructions || !Decode(at, instruction)) return false;
    throughPc = throughPc || at == pc;
    if (at == loop.last) return throughPc;
    if (at > loop.last || instruction.reads == Reads::kJump) return false;
    if (instruction.reads == Reads::kBranch && instruction.target >= loop.head &&
        instruction.target <= loop.last)
      return false;
    at += instruction.length;
  }
}

// What a pass must leave as it found for the next to repeat it.
struct Registers {
  uint16_t pc;
  uint8_t a, x, y, sp, p;
  static Registers Now() {
    return {machine.pc, machine.a, machine.x, machine.y, machine.sp, machine.p};
  }
  bool operator==(const Registers&) const = default;
};

bool WorthLooking(uint32_t target) {
  return machine.traceFile == nullptr && machine.haltState == Running &&
         machine.cycleCount < target && target - machine.cycleCount >= kShortestWaitLoopRun;
}

}  // namespace

void CpuRunLookingForWaitLoop(uint32_t target) {
  WaitLoop loop;
  if (!WorthLooking(target)) {
    CpuRun(target);
    return;
  }
  if (!FindWaitLoop(machine.pc, loop)) {
    // An interrupt's handler may return into one. Interrupts come between
    // runs, so only one RTI can.
    if (!CpuRunUntilReturnFromInterrupt(target)) return;
    if (!WorthLooking(target) || !FindWaitLoop(machine.pc, loop)) {
      CpuRun(target);
      return;
    }
  }
  // A pass, an instruction at a time, from pc round to pc; a second one if
  // the first came in with other flags, or registers a pass sets.
  for (int tries = 0; tries < 2; ++tries) {
    const Registers start = Registers::Now();
    const uint32_t from = machine.cycleCount;
    for (int i = 0; i < loop.instructions; ++i) {
      CpuRun(machine.cycleCount + 1);
      if (machine.cycleCount >= target) return;
    }
    if (Registers::Now() == start) {
      const uint32_t pass = machine.cycleCount - from;
      machine.cycleCount += (target - machine.cycleCount - 1) / pass * pass;
      break;
    }
    if (machine.pc != start.pc) break;
  }
  CpuRun(target);
}

}  // namespace brimtone
