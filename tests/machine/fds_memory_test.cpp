// The memory of an FDS file: RAM at $6000-$DFFF filled from the image before
// each track, its bank registers, and what other files see there instead.
#include "machine/fds_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "machine/track_reset.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone {
namespace {

uint8_t Read(uint16_t address) { return machine.readHandlers[address >> 12](address); }
void Write(uint16_t address, uint8_t value) {
  machine.writeHandlers[address >> 12](address, value);
}

// Every byte of bank b tells its bank: b + 1, so that zero means no bank.
uint8_t BankMark(int bank) { return static_cast<uint8_t>(bank + 1); }

class FdsMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    savedImage_ = machine.romImage;
    savedCapacity_ = machine.romCapacity;
    savedBankCount_ = machine.bankCount;
    image_.resize(4 * 4096);
    for (int bank = 0; bank < 4; ++bank) {
      std::memset(image_.data() + bank * 4096, BankMark(bank), 4096);
    }
    machine.romImage = image_.data();
    machine.romCapacity = static_cast<int32_t>(image_.size());
    machine.bankCount = 4;
    std::memset(&machine.header, 0, sizeof machine.header);
    static uint8_t output[1570];
    SoundInit();
    SoundSetClocks(0, 1789772.75f, 7457.5f);
    SoundSetFormat(44100, 16, 1);
    SoundSetBuffer(output, sizeof output);
    machine.cycleCount = 0;
  }

  // Loads the header fields, installs the file's handlers and resets the
  // track as the play thread does.
  void Start(uint8_t expansion, uint16_t load, std::array<uint8_t, 8> bankInit = {}) {
    machine.header.loadAddress[0] = static_cast<uint8_t>(load);
    machine.header.loadAddress[1] = static_cast<uint8_t>(load >> 8);
    std::memcpy(machine.header.bankInit, bankInit.data(), 8);
    machine.header.expansion = expansion;
    InstallPageHandlers(expansion);
    SoundReset(expansion);
    ResetTrack();
  }

  // What each 4 KB page from $6000 shows: the bank's mark, or 0.
  static std::array<int, 10> Pages() {
    std::array<int, 10> marks{};
    for (int page = 0; page < 10; ++page)
      marks[page] = Read(static_cast<uint16_t>(0x6000 + page * 0x1000));
    return marks;
  }

  void TearDown() override {
    InstallPageHandlers(0);
    machine.romImage = savedImage_;
    machine.romCapacity = savedCapacity_;
    machine.bankCount = savedBankCount_;
    std::memset(machine.bankSlots, 0, sizeof machine.bankSlots);
    std::memset(&machine.header, 0, sizeof machine.header);
    SoundReset(0);
  }

  std::vector<uint8_t> image_;
  uint8_t* savedImage_ = nullptr;
  int32_t savedCapacity_ = 0;
  int32_t savedBankCount_ = 0;
};

TEST_F(FdsMemory, RamIsFilledFromTheImageBeforeTheTrack) {
  const struct {
    const char* name;
    uint16_t load;
    std::array<uint8_t, 8> bankInit;
    std::array<int, 10> pages;  // marks at $6000, $7000, ... $F000
  } cases[] = {
      // The data lies from the load address up, zero around it; $E000 and
      // $F000 are slots 6 and 7 as for any file.
      {"linear at $6000", 0x6000, {}, {1, 2, 3, 4, 0, 0, 0, 0, 1, 1}},
      {"linear at $8000", 0x8000, {}, {0, 0, 1, 2, 3, 4, 0, 0, 1, 1}},
      {"linear at $E000", 0xE000, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
      // $076 serves $6000 and $E000, $077 $7000 and $F000, $070-$075
      // $8000-$DFFF; bank 9 is outside the image and selects bank 0.
      {"bank-switched", 0x8000, {1, 2, 3, 0, 1, 9, 2, 3}, {3, 4, 2, 3, 4, 1, 2, 1, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(kFdsExpansion, c.load, c.bankInit);
    EXPECT_EQ(Pages(), c.pages);
  }
}

TEST_F(FdsMemory, WritesUpToDFFFAreStoredAndTheBanksAboveStayRom) {
  Start(kFdsExpansion, 0x8000);
  const struct {
    uint16_t address;
    uint8_t value;
    uint8_t readBack;
  } cases[] = {
      {0x6000, 0x11, 0x11}, {0x7FFF, 0x22, 0x22}, {0x8000, 0x5A, 0x5A}, {0x9000, 0x33, 0x33},
      {0xC123, 0x44, 0x44}, {0xDFFF, 0x55, 0x55}, {0xE000, 0x66, 1},    {0xFFFF, 0x77, 1},
  };
  for (const auto& c : cases) {
    Write(c.address, c.value);
    EXPECT_EQ(Read(c.address), c.readBack) << std::hex << c.address;
  }
  EXPECT_EQ(image_[0], BankMark(0)) << "the image is never written";
  // The DMC fetches $C000-$DFFF from the same RAM.
  EXPECT_EQ(sound.dmc.banks[4], machine.fdsRam + 0x4000);
  EXPECT_EQ(sound.dmc.banks[4][0x123], 0x44);
  // A new track starts from the image again.
  ResetTrack();
  EXPECT_EQ(Read(0x8000), BankMark(0));
  EXPECT_EQ(Read(0x6000), 0);
}

TEST_F(FdsMemory, BankRegistersCopyBanksIntoTheirWindows) {
  Start(kFdsExpansion, 0x8000);
  Write(0x9000, 0x99);
  const struct {
    uint16_t reg;
    uint8_t bank;
    uint16_t window;
    int mark;  // shown there afterwards
  } cases[] = {
      {0x5FF6, 2, 0x6000, 3}, {0x5FF7, 3, 0x7000, 4},
      {0x5FF8, 3, 0x8000, 4}, {0x5FF9, 0, 0x9000, 1},  // replaces the byte written there
      {0x5FFD, 1, 0xD000, 2}, {0x5FFE, 2, 0xE000, 3},
      {0x5FFF, 3, 0xF000, 4}, {0x5FFA, 4, 0xA000, 3},  // no bank 4: the window keeps its bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.reg);
    Write(c.reg, c.bank);
    EXPECT_EQ(Read(c.window), c.mark);
    EXPECT_EQ(Read(c.reg), c.bank) << "the register reads back";
  }
}

TEST_F(FdsMemory, OtherFilesKeepSramAndRom) {
  // No FDS bit, whatever else: no RAM above $7FFF and no $5FF6/$5FF7.
  for (const uint8_t expansion : {uint8_t{0}, uint8_t{1}, uint8_t{0x3B}}) {
    SCOPED_TRACE(int{expansion});
    Start(expansion, 0x8000);
    Write(0x8000, 0x5A);
    Write(0xD000, 0x5A);
    Write(0x5FF6, 2);
    EXPECT_EQ(Pages(), (std::array<int, 10>{0, 0, 1, 2, 3, 4, 1, 1, 1, 1}));
    EXPECT_EQ(sound.chips & kChipFds, 0);
  }
}

// With other chips beside the FDS its RAM and banks are as in an FDS-only
// file; a write to another chip's port in the RAM's range is that chip's
// alone and leaves the RAM's byte there as it was, while the rest of the
// page stays RAM.
TEST_F(FdsMemory, OtherChipsBesideTheFdsShareItsRamPagesAtTheirPortsAlone) {
  struct Case {
    uint8_t expansion;
    uint16_t port;    // a port of the other chip inside $8000-$DFFF
    uint16_t beside;  // an address of the same page that is no port
  } cases[] = {
      {0x05, 0xA001, 0xA003},  // VRC6: pulse 2's period, then no register
      {0x05, 0x9002, 0x9003},  // VRC6: $9003 is no port
      {0x06, 0x9030, 0x9031},  // VRC7's data port
      {0x24, 0xC000, 0xC001},  // 5B's address port
      {0x3F, 0x9010, 0x9011},  // every chip at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.expansion} << " " << c.port);
    Start(c.expansion, 0x8000);
    EXPECT_EQ(Pages(), (std::array<int, 10>{0, 0, 1, 2, 3, 4, 0, 0, 1, 1}));
    EXPECT_TRUE(SoundDecodes(c.port));
    EXPECT_FALSE(SoundDecodes(c.beside));
    const uint8_t before = Read(c.port);
    Write(c.port, 0x5A);
    EXPECT_EQ(Read(c.port), before) << "the port's write is the chip's";
    Write(c.beside, 0x5A);
    EXPECT_EQ(Read(c.beside), 0x5A) << "the rest of the page is RAM";
    Write(0x5FF8, 3);
    EXPECT_EQ(Read(0x8000), BankMark(3)) << "the banks load into the RAM";
  }
}

}  // namespace
}  // namespace brimtone
