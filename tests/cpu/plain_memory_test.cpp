// The CPU on the player's own page handlers, whose ROM, RAM and SRAM pages it
// reads without calling them: code and operands that straddle the edges of
// those memories, bank switches under running code, and stores into code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_tables.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "support/rom_image_loan.h"

namespace brimtone {
namespace {

constexpr int kBanks = 4;

class PlainMemoryCpu : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // Banks filled with $FF (an opcode that reads no operand from the next
  // chunk); slot s shows bank s & 3, and slot 1 shows bank 3, not the bank
  // after slot 0's, so that a read running on past a bank's end shows.
  void Reset() {
    rom_.assign(kBanks * 4096, 0xFF);
    machine.romImage = rom_.data();
    machine.romCapacity = static_cast<int32_t>(rom_.size());
    machine.bankCount = kBanks;
    InstallPageHandlers(0);
    for (int slot = 0; slot < 8; ++slot) machine.bankSlots[slot] = Bank(slot & 3);
    machine.bankSlots[1] = Bank(3);
    std::memset(machine.ram, 0, sizeof machine.ram);
    std::memset(machine.sram, 0, sizeof machine.sram);
    machine.a = machine.x = machine.y = 0;
    machine.p = 0;
    machine.sp = 0xFF;
    machine.cycleCount = 0;
    machine.haltState = Running;
    machine.traceFile = nullptr;
  }

  uint8_t* Bank(int bank) { return rom_.data() + bank * 4096; }

  // Places bytes from `at` on, each where a CPU read of its address finds it.
  void Place(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (const uint8_t byte : bytes) {
      const int page = at >> 12;
      if (page < 2) {
        machine.ram[at & 0x07FF] = byte;
      } else if (page == 6 || page == 7) {
        machine.sram[at & 0x1FFF] = byte;
      } else {
        const_cast<uint8_t*>(machine.bankSlots[page & 7])[at & 0x0FFF] = byte;
      }
      at = static_cast<uint16_t>(at + 1);
    }
  }

  // Runs from `at` until an HLT stops the CPU.
  void RunFrom(uint16_t at) {
    machine.pc = at;
    for (int call = 0; call < 100 && machine.haltState == Running; ++call) {
      machine.cycleCount = 0;
      CpuRun(1000);
    }
    ASSERT_EQ(machine.haltState, Jammed);
  }

  std::vector<uint8_t> rom_;

 private:
  test::RomImageLoan loan_;
};

// Each program loads A from a byte of its own and stops on an HLT.
TEST_F(PlainMemoryCpu, OperandsAcrossTheEdgeOfAMemoryComeFromBothSides) {
  struct Case {
    std::string name;
    uint16_t at;
    std::vector<uint8_t> code;
    uint8_t a;
  };
  const std::vector<Case> cases = {
      {"abs operand split between two banks", 0x8FFE, {0xAD, 0x10, 0x60, 0x02}, 0x5A},
      {"abs operand wholly in the next bank", 0x8FFF, {0xAD, 0x10, 0x60, 0x02}, 0x5A},
      {"immediate operand in the next bank", 0x8FFF, {0xA9, 0x77, 0x02}, 0x77},
      {"abs operand across a chunk edge within a bank", 0x87FE, {0xAD, 0x10, 0x60, 0x02}, 0x5A},
      {"RAM code running from $07FF into the mirror at $0800",
       0x07FE,
       {0xAD, 0x10, 0x60, 0x02},
       0x5A},
      {"SRAM code across its two pages", 0x6FFE, {0xAD, 0x10, 0x60, 0x02}, 0x5A},
      {"JMP abs split between two banks, then LDA #", 0x8FFE, {0x4C, 0x00, 0x70}, 0x3C},
      {"NOP at a bank's last byte, the next opcode in the next bank",
       0x8FFF,
       {0xEA, 0xA9, 0x77, 0x02},
       0x77},
      {"LDA # ending at a bank's last byte, the next opcode in the next bank",
       0x8FFE,
       {0xA9, 0x55, 0xA9, 0x77, 0x02},
       0x77},
      {"LDA abs ending at a chunk's last byte, the next opcode in the next chunk",
       0x87FD,
       {0xAD, 0x10, 0x60, 0xA9, 0x77, 0x02},
       0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Place(0x6010, {0x5A});
    Place(0x7000, {0xA9, 0x3C, 0x02});
    Place(c.at, c.code);
    RunFrom(c.at);
    EXPECT_EQ(machine.a, c.a);
  }
}

// Jumps, branches and returns land on their target's byte whether it lies in
// the chunk they leave or not: slot 1 shows bank 3, so a target in the next
// bank taken from beside the jump reads bank 1 instead, and a jump from RAM
// into its mirror reads past the RAM. Each program ends in LDA #$77, HLT
// where it lands right; the filler $FF around it loads nothing.
TEST_F(PlainMemoryCpu, JumpsBranchesAndReturnsLandOnTheirTargetsByte) {
  struct Case {
    std::string name;
    uint16_t at;
    std::vector<uint8_t> code;
    uint16_t target;  // where LDA #$77, HLT lies
  };
  const std::vector<Case> cases = {
      {"BNE forward within a chunk", 0x8100, {0xA2, 0x01, 0xD0, 0x02, 0xA9, 0x99}, 0x8106},
      {"BNE back within a chunk", 0x8120, {0xA2, 0x01, 0xD0, 0xDC}, 0x8100},
      {"BEQ not taken, from a bank's last bytes into the next bank", 0x8FFE, {0xF0, 0x10}, 0x9000},
      {"BNE from one bank into the next", 0x8FF0, {0xA2, 0x01, 0xD0, 0x0C}, 0x9000},
      {"JMP within a chunk", 0x8200, {0x4C, 0x00, 0x83}, 0x8300},
      {"JMP across a chunk edge within a bank", 0x8200, {0x4C, 0x00, 0x88}, 0x8800},
      {"JMP from one bank into the next", 0x8FF0, {0x4C, 0x00, 0x90}, 0x9000},
      {"JMP from RAM into its mirror", 0x07F0, {0x4C, 0x05, 0x08}, 0x0005},
      {"JMP from ROM into SRAM", 0x8200, {0x4C, 0x00, 0x64}, 0x6400},
      {"JSR into the next bank, RTS back", 0x8FF0, {0x20, 0x00, 0x90, 0xA9, 0x77, 0x02}, 0x9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Place(c.at, c.code);
    if (c.code[0] == 0x20) {
      Place(c.target, {0x60});  // RTS back to the LDA #$77 after the JSR
    } else {
      Place(c.target, {0xA9, 0x77, 0x02});
    }
    RunFrom(c.at);
    EXPECT_EQ(machine.a, 0x77);
  }
}

// Code on page 5 is fetched through its handler: a branch there and a jump
// out of it into ROM land on their targets all the same.
TEST_F(PlainMemoryCpu, JumpsFromCodeServedByAHandlerLandOnTheirTargetsByte) {
  const std::vector<uint8_t> code = {0xA2, 0x01, 0xD0, 0x02,  // LDX #1, BNE +2
                                     0xA9, 0x99,              // LDA #$99, skipped
                                     0x4C, 0x00, 0x81};       // JMP $8100
  std::copy(code.begin(), code.end(), machine.page5 + 0x200);
  Place(0x8100, {0xA9, 0x77, 0x02});
  RunFrom(0x5200);
  EXPECT_EQ(machine.a, 0x77);
}

// LDA #2, STA $5FF8 maps bank 2 at $8000 under the running code: the next
// instruction, in the same chunk, comes from bank 2.
TEST_F(PlainMemoryCpu, BankSwitchTakesEffectAtTheNextInstruction) {
  Place(0x8000, {0xA9, 0x02, 0x8D, 0xF8, 0x5F, 0xA9, 0x11, 0x02});
  std::memcpy(Bank(2), Bank(0), 8);
  Bank(2)[6] = 0x33;  // bank 2's copy loads $33 instead
  RunFrom(0x8000);
  EXPECT_EQ(machine.a, 0x33);
  EXPECT_EQ(machine.bankSlots[0], Bank(2));
}

// A store into the next instruction's operand, in SRAM and in RAM, is what
// that instruction then reads.
TEST_F(PlainMemoryCpu, StoresIntoCodeAreSeenByItsNextFetch) {
  for (const uint16_t at : {uint16_t{0x6100}, uint16_t{0x0300}}) {
    SCOPED_TRACE(at);
    Reset();
    const auto operand = static_cast<uint16_t>(at + 6);
    Place(at, {0xA9, 0x42,                                                               // LDA #$42
               0x8D, static_cast<uint8_t>(operand), static_cast<uint8_t>(operand >> 8),  // STA
               0xA9, 0x00,                                                               // LDA #$00
               0x02});
    RunFrom(at);
    EXPECT_EQ(machine.a, 0x42);
  }
}

// STA abs of $A5 from code in bank 0, then LDA abs of the same address.
TEST_F(PlainMemoryCpu, StoresReachRamAndSramAndLeaveRomAlone) {
  struct Case {
    uint16_t address;
    uint8_t readBack;
    uint8_t* cell;  // where the store lands, if anywhere
  };
  const std::vector<Case> cases = {
      {0x1FFF, 0xA5, machine.ram + 0x07FF},
      {0x0800, 0xA5, machine.ram},
      {0x67FF, 0xA5, machine.sram + 0x07FF},
      {0x7800, 0xA5, machine.sram + 0x1800},
      {0x9100, 0xFF, nullptr},
      {0x2100, 0x21, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Reset();
    const auto low = static_cast<uint8_t>(c.address);
    const auto high = static_cast<uint8_t>(c.address >> 8);
    Place(0x8000, {0xA9, 0xA5, 0x8D, low, high, 0xA9, 0x00, 0xAD, low, high, 0x02});
    RunFrom(0x8000);
    EXPECT_EQ(machine.a, c.readBack);
    if (c.cell != nullptr) {
      EXPECT_EQ(*c.cell, 0xA5);
    }
    EXPECT_EQ(std::count(rom_.begin(), rom_.end(), 0xA5), 1) << "only the LDA #$A5 operand";
  }
}

// On an FDS file $8000-$DFFF is RAM, seen through slots 0-5: code running
// there stores into RAM and into its own next operand, reads both back, and
// leaves $E000-$FFFF's ROM alone.
TEST_F(PlainMemoryCpu, FdsRamTakesStoresUpToDfff) {
  InstallPageHandlers(4);
  std::memset(machine.fdsRam, 0xFF, sizeof machine.fdsRam);
  for (int slot = 0; slot < 6; ++slot) machine.bankSlots[slot] = machine.fdsRam + slot * 4096;
  const std::vector<uint8_t> code = {0xA9, 0xA5, 0x8D, 0xFF, 0xD7,  // LDA #$A5, STA $D7FF
                                     0x8D, 0x00, 0xE1,              // STA $E100
                                     0x8D, 0x10, 0x90,  // STA $9010: the operand of the LDA # below
                                     0xA9, 0x00,        // LDA #$00
                                     0xAE, 0xFF, 0xD7,  // LDX $D7FF
                                     0xAC, 0x00, 0xE1, 0x02};  // LDY $E100, HLT
  std::copy(code.begin(), code.end(), machine.fdsRam + 0x1004);
  RunFrom(0x9004);
  EXPECT_EQ(machine.a, 0xA5);
  EXPECT_EQ(machine.x, 0xA5);
  EXPECT_EQ(machine.y, 0xFF);
  EXPECT_EQ(machine.fdsRam[0x57FF], 0xA5);
  EXPECT_EQ(std::count(rom_.begin(), rom_.end(), 0xA5), 0);
  InstallPageHandlers(0);
}

// A slot with no bank reads as zero, for code as for data.
TEST_F(PlainMemoryCpu, AnEmptyBankSlotReadsZero) {
  machine.bankSlots[2] = nullptr;
  Place(0x8000, {0xA9, 0x01, 0xAD, 0x34, 0xA1, 0x02});  // LDA #1, LDA $A134, HLT
  RunFrom(0x8000);
  EXPECT_EQ(machine.a, 0x00);
  EXPECT_EQ(machine.p & kFlagZ, kFlagZ);
}

// Handlers installed between runs serve the next run, though no bank slot
// changed with them.
TEST_F(PlainMemoryCpu, HandlersInstalledBetweenRunsServeTheNextRun) {
  static uint8_t written;
  machine.sram[0] = 0x11;
  Place(0x8000, {0xAD, 0x00, 0x60, 0x8D, 0x00, 0x70, 0x02});  // LDA $6000, STA $7000, HLT
  RunFrom(0x8000);
  EXPECT_EQ(machine.a, 0x11);
  EXPECT_EQ(machine.sram[0x1000], 0x11);
  machine.readHandlers[6] = [](uint16_t) -> uint8_t { return 0x5A; };
  machine.writeHandlers[7] = [](uint16_t, uint8_t value) { written = value; };
  machine.haltState = Running;
  RunFrom(0x8000);
  EXPECT_EQ(machine.a, 0x5A);
  EXPECT_EQ(written, 0x5A);
  EXPECT_EQ(machine.sram[0x1000], 0x11);
}

}  // namespace
}  // namespace brimtone
