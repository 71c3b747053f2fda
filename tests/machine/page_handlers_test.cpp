/*
 * Checks the read and write handler tables that InstallPageHandlers fills from the expansion byte,
 * one entry per 4 KB page. The fixture puts a recognisable ROM, cleared memories and an open sound
 * frame behind the global machine; a test then installs handlers and sends addresses through Read
 * and Write. Results are checked by reading back and by looking into the machine's arrays, since
 * some addresses read differently from what was stored. Machine and engine are shared state, so
 * loop rounds reset what they depend on.
 */
#include "machine/page_handlers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "machine/fds_memory.h"
#include "machine/machine_state.h"
#include "sound/pending_writes.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "support/rom_image_loan.h"

namespace brimtone {
namespace {

// Handlers get the whole address, not the offset in the page. InstallPageHandlers has to run
// first, as SetUp leaves the tables alone.
uint8_t Read(uint16_t address) { return machine.readHandlers[address >> 12](address); }
void Write(uint16_t address, uint8_t value) {
  machine.writeHandlers[address >> 12](address, value);
}

// Byte i of bank b in the test ROM: distinct per bank and per offset.
uint8_t RomByte(int bank, int offset) {
  // The bank sits above the low five offset bits: bank 3 at offset 0x123 gives 0x60 ^ 0x03 = 0x63.
  // The pattern repeats every 32 bytes.
  return static_cast<uint8_t>((bank << 5) ^ (offset & 0x1F));
}

struct Memories {
  std::vector<uint8_t> ram, sram, page5;
  bool operator==(const Memories&) const = default;
};

Memories Snapshot() {
  return {{machine.ram, machine.ram + sizeof machine.ram},
          {machine.sram, machine.sram + sizeof machine.sram},
          {machine.page5, machine.page5 + sizeof machine.page5}};
}

// Lends the machine a four-bank ROM with every slot showing bank 0, and gives
// the loader's image back afterwards.
class PageHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_.resize(4 * 4096);
    for (int bank = 0; bank < 4; ++bank) {
      for (int offset = 0; offset < 4096; ++offset)
        rom_[bank * 4096 + offset] = RomByte(bank, offset);
    }
    machine.romImage = rom_.data();
    machine.romCapacity = static_cast<int32_t>(rom_.size());
    machine.bankCount = 4;
    for (auto& slot : machine.bankSlots) slot = rom_.data();
    std::memset(machine.ram, 0, sizeof machine.ram);
    std::memset(machine.sram, 0, sizeof machine.sram);
    std::memset(machine.page5, 0, sizeof machine.page5);
    machine.mmc5Product = 0;
    // Writes routed to the engine land at cycle 0 of an open frame.
    static uint8_t output[1570];
    machine.cycleCount = 0;
    SoundSetClocks(0, 1789772.75f, 7457.5f);
    SoundSetFormat(44100, 16, 1);
    SoundSetCycle(0);
    // The buffer is static so that the pointer handed over here stays valid after SetUp returns.
    SoundSetBuffer(output, sizeof output);
  }

  std::vector<uint8_t> rom_;

 private:
  // Declared after rom_ and so destroyed before it: the loan ends while the bytes behind
  // machine.romImage still exist.
  test::RomImageLoan loan_;
};

// Single chip bits and combinations such as 5 = 1 + 4 and 48 = 16 + 32. 64 sets a bit that the
// routing test gives no meaning, so it must route like 0.
constexpr uint8_t kExpansions[] = {0, 1, 2, 3, 4, 5, 8, 16, 17, 24, 32, 33, 34, 36, 48, 64, 255};

TEST_F(PageHandlers, InstallFillsEverySlotAndRoutesEveryChipNamed) {
  const std::array<PageReadHandler, 16> reads = {
      ReadRam,     ReadRam,     ReadOpenBus, ReadOpenBus, ReadSoundPort, ReadPage5,
      ReadSram,    ReadSram,    ReadRomBank, ReadRomBank, ReadRomBank,   ReadRomBank,
      ReadRomBank, ReadRomBank, ReadRomBank, ReadRomBank};
  for (const uint8_t expansion : kExpansions) {
    SCOPED_TRACE(static_cast<int>(expansion));
    // The MMC5's bit, 8, has no flag here because it changes no table entry: page 5 goes to
    // WritePage5 in every round.
    const bool vrc6 = expansion & 1, vrc7 = expansion & 2, fdsRam = expansion & 4,
               n163 = expansion & 16, s5b = expansion & 32;
    // The FDS's RAM runs on to $DFFF; on a page that another chip's ports
    // share, the ports are the chip's.
    auto pageWrites = [&](bool ports) -> PageWriteHandler {
      if (fdsRam) return ports ? WriteFdsRamOrPort : WriteFdsRam;
      return ports ? WriteSoundPort : WriteIgnored;
    };
    // With expansion 5 (VRC6 and FDS), pages 8, 12 and 13 get WriteFdsRam and pages 9 to 11
    // WriteFdsRamOrPort. With 1 alone, pages 9 to 11 get WriteSoundPort and the other three
    // WriteIgnored.
    const PageWriteHandler fds = pageWrites(false);
    const PageWriteHandler page9 = pageWrites(vrc6 || vrc7);
    const PageWriteHandler pages10To11 = pageWrites(vrc6);
    // $C000 is the 5B's address port; $E000 the VRC7's sound reset and the
    // 5B's data port.
    const PageWriteHandler page12 = pageWrites(s5b);
    // Pages 14 and 15 lie above $DFFF, so the FDS bit plays no part in them.
    const PageWriteHandler page14 = vrc7 || s5b ? WriteSoundPort : WriteIgnored;
    const PageWriteHandler n163Page = n163 ? WriteSoundPort : WriteIgnored;
    const std::array<PageWriteHandler, 16> writes = {
        WriteRam,  WriteRam,  WriteIgnored, WriteIgnored, WriteSoundPort, WritePage5,
        WriteSram, WriteSram, fds,          page9,        pages10To11,    pages10To11,
        page12,    fds,       page14,       n163Page};
    // Start from the other chip's routing so that a stale slot would show.
    InstallPageHandlers(expansion == 1 ? 16 : 1);
    InstallPageHandlers(expansion);
    EXPECT_EQ(machine.expansion, expansion);
    for (int page = 0; page < 16; ++page) {
      EXPECT_EQ(machine.readHandlers[page], reads[page]) << "page " << page;
      EXPECT_EQ(machine.writeHandlers[page], writes[page]) << "page " << page;
    }
  }
}

// A watch, where one is set, sees each sound port write; watched or not,
// the engine takes every write.
TEST_F(PageHandlers, SoundPortWritesReachTheWatchAndTheEngine) {
  using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
  // Static, so the lambda below can fill it without capturing anything; both rounds share it,
  // hence the clear.
  static Writes seen;
  InstallPageHandlers(0);
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "unwatched");
    seen.clear();
    sound.square1.period = 0;
    if (watched) {
      soundWriteWatch = [](uint16_t address, uint8_t value) { seen.emplace_back(address, value); };
    }
    machine.cycleCount = 40;
    Write(0x4002, 0x5A);
    machine.cycleCount = 80;
    Write(0x4003, 0x03);
    soundWriteWatch = nullptr;
    // The period is checked only after the flush, which applies writes still pending. $4002 gives
    // the low eight bits and $4003 the high three: 0x03 << 8 | 0x5A = 0x35A.
    FlushPendingWrites();
    EXPECT_EQ(sound.square1.period, 0x35A);
    EXPECT_EQ(seen, watched ? (Writes{{0x4002, 0x5A}, {0x4003, 0x03}}) : Writes{});
  }
}

TEST_F(PageHandlers, RamIsMirroredAndSramIsNot) {
  InstallPageHandlers(0);
  struct Case {
    uint16_t written;
    uint8_t value;
    uint8_t* cell;
    std::vector<uint16_t> sameCell;
  };
  // RAM addresses fold to their low eleven bits: 0x0A42 & 0x7FF = 0x242. The sram rows use the
  // offset from $6000 and list no mirrors.
  const Case cases[] = {
      {0x0000, 0x11, &machine.ram[0], {0x0800, 0x1000, 0x1800}},
      {0x1FFF, 0x22, &machine.ram[0x7FF], {0x07FF, 0x0FFF, 0x17FF}},
      {0x0A42, 0x33, &machine.ram[0x242], {0x0242, 0x1242, 0x1A42}},
      {0x6000, 0x44, &machine.sram[0], {}},
      {0x7000, 0x55, &machine.sram[0x1000], {}},
      {0x7FFF, 0x66, &machine.sram[0x1FFF], {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Write(c.written, c.value);
    EXPECT_EQ(*c.cell, c.value);
    EXPECT_EQ(Read(c.written), c.value);
    for (const uint16_t mirror : c.sameCell) EXPECT_EQ(Read(mirror), c.value) << mirror;
  }
  // The 8 KB at $6000 has no mirror: $6000 and $7000 stayed apart.
  EXPECT_EQ(Read(0x6000), 0x44);
}

TEST_F(PageHandlers, PictureUnitRangeReadsOpenBusAndIgnoresWrites) {
  InstallPageHandlers(0);
  // The value expected is the high byte of the address, so $2ABC gives 0x2A. Writing 0xFF before
  // each read would expose a handler that stored it.
  const std::pair<uint16_t, uint8_t> reads[] = {
      {0x2000, 0x20}, {0x2002, 0x20}, {0x2ABC, 0x2A}, {0x3000, 0x30}, {0x3FFF, 0x3F}};
  const Memories before = Snapshot();
  for (const auto& [address, expected] : reads) {
    Write(address, 0xFF);
    EXPECT_EQ(Read(address), expected) << address;
  }
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(PageHandlers, RomWritesChangeNothingWithoutARoutedChip) {
  const uint16_t addresses[] = {0x8000, 0x9000, 0x9ABC, 0xB002, 0xC000, 0xE123, 0xF800, 0xFFFF};
  // 2 and 17 do send some of these addresses, such as $9000, to WriteSoundPort; ROM and memories
  // must stay as they were even so. No value has the FDS bit, which would route pages 8 to 13 to
  // the RAM writers.
  for (const uint8_t expansion : std::array<uint8_t, 4>{0, 2, 8, 17}) {
    SCOPED_TRACE(static_cast<int>(expansion));
    InstallPageHandlers(expansion);
    const Memories before = Snapshot();
    for (const uint16_t address : addresses) {
      Write(address, 0xA5);
      EXPECT_EQ(Read(address), RomByte(0, address & 0x0FFF)) << address;
    }
    EXPECT_TRUE(Snapshot() == before);
  }
}

TEST_F(PageHandlers, Mmc5MultiplierOnlyForFilesNamingTheMmc5) {
  struct Case {
    uint8_t expansion, left, right, low, high;
  };
  // Rows with bit 8 set (8, 9, 0x3F) read back the 16-bit product: 255 x 255 = 0xFE01 gives 0x01
  // at $5205 and 0xFE at $5206. The others read back the operands.
  const Case cases[] = {
      {8, 10, 20, 200, 0}, {8, 255, 255, 0x01, 0xFE}, {8, 0, 77, 0, 0}, {8, 16, 16, 0x00, 0x01},
      {0, 10, 20, 10, 20}, {1, 255, 255, 255, 255},   {16, 3, 4, 3, 4}, {17, 10, 20, 10, 20},
      {9, 10, 20, 200, 0}, {0x3F, 3, 4, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int{c.expansion} << ": " << int{c.left} << " x " << int{c.right});
    InstallPageHandlers(c.expansion);
    // A product left by the previous row must not stand in for a missing multiplication.
    machine.mmc5Product = 0;
    Write(0x5205, c.left);
    Write(0x5206, c.right);
    EXPECT_EQ(Read(0x5205), c.low);
    EXPECT_EQ(Read(0x5206), c.high);
    // The operands are stored as written either way.
    EXPECT_EQ(machine.page5[0x205], c.left);
    EXPECT_EQ(machine.page5[0x206], c.right);
  }
}

TEST_F(PageHandlers, Mmc5ProductFollowsEitherOperand) {
  InstallPageHandlers(8);
  Write(0x5205, 3);
  Write(0x5206, 4);
  EXPECT_EQ(machine.mmc5Product, 12);
  // The right operand is still 4, so rewriting the left one alone must give 5 x 4 = 20.
  Write(0x5205, 5);
  EXPECT_EQ(machine.mmc5Product, 20);
  Write(0x5207, 9);  // a neighbour is plain memory
  EXPECT_EQ(machine.mmc5Product, 20);
  EXPECT_EQ(Read(0x5207), 9);
}

TEST_F(PageHandlers, LowPage5IsNeverStoredSoTheStubSurvives) {
  const uint8_t stub[16] = {0x20, 0x00, 0x80, 0xF2, 0x20, 0x03, 0x80, 0x4C, 0x03, 0x50};
  for (const uint8_t expansion : kExpansions) {
    SCOPED_TRACE(static_cast<int>(expansion));
    InstallPageHandlers(expansion);
    std::memset(machine.page5, 0, sizeof machine.page5);
    std::memcpy(machine.page5, stub, sizeof stub);
    for (uint32_t address = 0x5000; address < 0x5200; ++address) {
      Write(static_cast<uint16_t>(address), 0xEE);
    }
    EXPECT_EQ(std::memcmp(machine.page5, stub, sizeof stub), 0);
    // ASSERT ends the test at the first stray byte instead of reporting up to 496 of them.
    for (int offset = 16; offset < 0x200; ++offset) ASSERT_EQ(machine.page5[offset], 0) << offset;
    for (int offset = 0; offset < 10; ++offset)
      EXPECT_EQ(Read(static_cast<uint16_t>(0x5000 + offset)), stub[offset]);
    // From $5200 on the page is plain memory.
    for (const uint16_t address : std::array<uint16_t, 3>{0x5200, 0x5C00, 0x5FF7}) {
      Write(address, 0x5A);
      EXPECT_EQ(Read(address), 0x5A) << address;
    }
  }
}

TEST_F(PageHandlers, BankRegistersMapOnlyExistingBanks) {
  struct Case {
    uint16_t reg;
    uint8_t value;
    bool maps;
  };
  const Case cases[] = {
      {0x5FFA, 3, true}, {0x5FFA, 4, false},   {0x5FF8, 0, true},    {0x5FF8, 2, true},
      {0x5FFF, 1, true}, {0x5FFF, 255, false}, {0x5FFC, 128, false},
  };
  for (const uint8_t expansion : std::array<uint8_t, 4>{0, 1, 8, 17}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << int{expansion} << ": " << std::hex << c.reg << " <- " << int{c.value});
      InstallPageHandlers(expansion);
      // Back to bank 0, so that a mapping made by the previous case cannot pass for this one's or
      // upset the check of the other slots.
      for (auto& slot : machine.bankSlots) slot = rom_.data();
      // The low three bits of the register pick the slot: $5FFA & 7 = 2, seen at $8000 + 2 * $1000
      // = $A000. With four banks, 3 is the last value that maps; a refused one leaves bank 0 in
      // view.
      const int slot = c.reg & 7;
      const int shownBank = c.maps ? c.value : 0;
      Write(c.reg, c.value);
      EXPECT_EQ(Read(c.reg), c.value);
      EXPECT_EQ(machine.bankSlots[slot], rom_.data() + shownBank * 4096);
      const uint16_t window = static_cast<uint16_t>(0x8000 + slot * 0x1000);
      EXPECT_EQ(Read(window + 0x123), RomByte(shownBank, 0x123));
      for (int other = 0; other < 8; ++other) {
        if (other == slot) continue;
        EXPECT_EQ(machine.bankSlots[other], rom_.data()) << other;
      }
    }
  }
}

TEST_F(PageHandlers, WithoutAnImageNothingMapsAndEmptySlotsReadZero) {
  InstallPageHandlers(0);
  machine.romImage = nullptr;
  machine.romCapacity = 0;
  // With a count of 0 even bank 0 is out of range, so the writes of 0 below must leave the slots
  // null.
  machine.bankCount = 0;
  for (auto& slot : machine.bankSlots) slot = nullptr;
  for (uint16_t reg = 0x5FF8; reg <= 0x5FFF; ++reg) Write(reg, 0);
  for (const auto* slot : machine.bankSlots) EXPECT_EQ(slot, nullptr);
  // The 32-bit counter lets the loop pass 0xFFFF and end. Steps of 0x0FFF visit $8000, $8FFF,
  // $9FFE and so on to $FFF8, touching all eight windows.
  for (uint32_t address = 0x8000; address <= 0xFFFF; address += 0x0FFF) {
    EXPECT_EQ(Read(static_cast<uint16_t>(address)), 0) << address;
  }
}

}  // namespace
}  // namespace brimtone
