#pragma once

// A CPU on a flat 64 KB bus: every page handler serves one array, with
// $0000-$1FFF mirrored onto machine.ram as on the real machine. Every handler
// access is logged with the cycle count it saw, so a test can tell which
// accesses went through a handler, in what order and when.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_tables.h"
#include "machine/machine_state.h"

namespace brimtone {

inline bool operator==(const TraceContext& l, const TraceContext& r) {
  return l.effectiveAddress == r.effectiveAddress && l.operand == r.operand && l.value == r.value;
}

inline std::ostream& operator<<(std::ostream& os, const TraceContext& t) {
  char text[64];
  std::snprintf(text, sizeof text, "ea=%04X operand=%04X value=%02X", unsigned{t.effectiveAddress},
                unsigned{t.operand}, unsigned{t.value});
  return os << text;
}

}  // namespace brimtone

namespace brimtone::test {

struct BusAccess {
  char kind;  // 'R' or 'W'
  uint16_t address;
  uint8_t value;
  uint32_t cycle;  // machine.cycleCount when the handler was called
  bool operator==(const BusAccess&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const BusAccess& access) {
  char text[32];
  std::snprintf(text, sizeof text, "%c $%04X=$%02X @%u", access.kind, unsigned{access.address},
                unsigned{access.value}, unsigned{access.cycle});
  return os << text;
}

struct Regs {
  uint8_t a = 0, x = 0, y = 0, p = 0, sp = 0xFF;
  bool operator==(const Regs&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Regs& r) {
  char text[64];
  std::snprintf(text, sizeof text, "A=%02X X=%02X Y=%02X P=%02X SP=%02X", unsigned{r.a},
                unsigned{r.x}, unsigned{r.y}, unsigned{r.p}, unsigned{r.sp});
  return os << text;
}

struct Byte {
  uint16_t address;
  uint8_t value;
};

// One instruction: code placed at `at`, run once from there.
struct InstructionCase {
  std::string name;
  std::vector<uint8_t> code;
  Regs in = {};
  Regs out = {};
  uint32_t cycles = 0;
  std::vector<Byte> memoryIn = {};
  std::vector<Byte> memoryOut = {};
  uint16_t at = 0x8000;
  int pcOut = -1;  // -1: just past the code
};

// Trace fields no instruction sets by accident, to show which ones it set.
inline constexpr TraceContext kUntouchedTrace{0xEEEE, 0, 0xEEEE, 0xEE};

class FlatBusTest : public ::testing::Test {
 public:
  static inline uint8_t memory[0x10000];
  static inline std::vector<BusAccess> log;
  static inline int stallPerPage4Access = 0;

  static uint8_t& Cell(uint16_t address) {
    return address < 0x2000 ? machine.ram[address & 0x07FF] : memory[address];
  }

  static uint8_t ReadFlat(uint16_t address) {
    const uint8_t value = Cell(address);
    log.push_back({'R', address, value, machine.cycleCount});
    if ((address >> 12) == 4) machine.cycleCount += static_cast<uint32_t>(stallPerPage4Access);
    return value;
  }

  static void WriteFlat(uint16_t address, uint8_t value) {
    log.push_back({'W', address, value, machine.cycleCount});
    if ((address >> 12) == 4) machine.cycleCount += static_cast<uint32_t>(stallPerPage4Access);
    Cell(address) = value;
  }

 protected:
  void SetUp() override { Reset(); }

  // Back to the state each test starts from.
  static void Reset() {
    std::memset(memory, 0, sizeof memory);
    std::memset(machine.ram, 0, sizeof machine.ram);
    log.clear();
    log.reserve(64);
    stallPerPage4Access = 0;
    for (int page = 0; page < 16; ++page) {
      machine.readHandlers[page] = ReadFlat;
      machine.writeHandlers[page] = WriteFlat;
    }
    SetRegs({});
    machine.pc = 0x8000;
    machine.cycleCount = 0;
    machine.haltState = Running;
    machine.traceFile = nullptr;
    machine.trace = kUntouchedTrace;
  }

  void TearDown() override { machine.traceFile = nullptr; }

  static void Place(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) Cell(address++) = byte;
  }
  static void Place(const std::vector<Byte>& bytes) {
    for (const Byte& b : bytes) Cell(b.address) = b.value;
  }

  static void SetRegs(const Regs& r) {
    machine.a = r.a;
    machine.x = r.x;
    machine.y = r.y;
    machine.p = r.p;
    machine.sp = r.sp;
  }
  static Regs GetRegs() { return {machine.a, machine.x, machine.y, machine.p, machine.sp}; }

  // Runs exactly one instruction from pc (every instruction but HLT takes at
  // least one cycle) and returns the cycles it took.
  static uint32_t Step() {
    machine.cycleCount = 0;
    log.clear();
    CpuRun(1);
    return machine.cycleCount;
  }

  static void RunCase(const InstructionCase& c) {
    SCOPED_TRACE(c.name);
    Place(c.at, c.code);
    Place(c.memoryIn);
    SetRegs(c.in);
    machine.pc = c.at;
    EXPECT_EQ(Step(), c.cycles);
    EXPECT_EQ(GetRegs(), c.out);
    const int pc = c.pcOut >= 0 ? c.pcOut : c.at + static_cast<int>(c.code.size());
    EXPECT_EQ(machine.pc, static_cast<uint16_t>(pc));
    for (const Byte& b : c.memoryOut) {
      EXPECT_EQ(Cell(b.address), b.value) << "at $" << std::hex << b.address;
    }
  }

  static void RunCases(const std::vector<InstructionCase>& cases) {
    for (const InstructionCase& c : cases) {
      Reset();
      RunCase(c);
    }
  }
};

}  // namespace brimtone::test
