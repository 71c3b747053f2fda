// The machine state a track's INIT call starts from.
#include "machine/track_reset.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "machine/machine_state.h"

namespace brimtone {
namespace {

class TrackReset : public ::testing::Test {
 protected:
  // The loader owns the image: keep it aside and put it back afterwards.
  void SetUp() override {
    savedImage_ = machine.romImage;
    savedCapacity_ = machine.romCapacity;
    savedBankCount_ = machine.bankCount;
  }

  void UseImage(int banks) {
    image_.assign(static_cast<size_t>(banks) * 4096, 0);
    // Taken after the assign, which may have moved the vector's storage.
    machine.romImage = image_.data();
    machine.romCapacity = banks * 4096;
    machine.bankCount = banks;
  }

  // The bank number each slot shows, or -1 when it shows none of the image.
  static std::array<int, 8> SlotBanks() {
    std::array<int, 8> banks{};
    for (int s = 0; s < 8; ++s) {
      const std::ptrdiff_t offset = machine.bankSlots[s] - machine.romImage;
      banks[s] = offset >= 0 && offset % 4096 == 0 && offset < machine.romCapacity
                     ? static_cast<int>(offset / 4096)
                     : -1;
    }
    return banks;
  }

  void TearDown() override {
    machine.romImage = savedImage_;
    machine.romCapacity = savedCapacity_;
    machine.bankCount = savedBankCount_;
    // The slots can still point into image_, which is destroyed with the fixture.
    std::memset(machine.bankSlots, 0, sizeof machine.bankSlots);
    std::memset(&machine.header, 0, sizeof machine.header);
  }

  std::vector<uint8_t> image_;
  uint8_t* savedImage_ = nullptr;
  int32_t savedCapacity_ = 0;
  int32_t savedBankCount_ = 0;
};

// Eight zero bytes in bankInit mean a linear file: the slot holding the load address gets bank 0
// and the following slots count up. A load at $C000 starts at slot 4, so four banks fill slots 4
// to 7. At $9800 the start is slot 1, and the last of the eight banks has no slot left. Slots
// before the start or beyond the image show bank 0.
TEST_F(TrackReset, ChoosesTheInitialBanks) {
  const struct {
    const char* name;
    std::array<uint8_t, 8> bankInit;
    uint16_t loadAddress;
    int bankCount;
    std::array<int, 8> slots;
  } cases[] = {
      {"linear at $8000, ten banks", {}, 0x8000, 10, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"linear at $C000, four banks", {}, 0xC000, 4, {0, 0, 0, 0, 0, 1, 2, 3}},
      {"linear at $8000, three banks", {}, 0x8000, 3, {0, 1, 2, 0, 0, 0, 0, 0}},
      {"linear at $F000, one bank", {}, 0xF000, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"linear at $9800, eight banks", {}, 0x9800, 8, {0, 0, 1, 2, 3, 4, 5, 6}},
      {"one non-zero byte makes it bank-switched",
       {0, 0, 0, 0, 0, 0, 0, 1},
       0xC000,
       4,
       {0, 0, 0, 0, 0, 0, 0, 1}},
      {"bank-switched", {7, 6, 5, 4, 3, 2, 1, 0}, 0x8000, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
      {"bank numbers outside the image select bank 0",
       {4, 5, 255, 3, 0, 0, 0, 0},
       0x8000,
       4,
       {0, 0, 0, 3, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseImage(c.bankCount);
    std::memcpy(machine.header.bankInit, c.bankInit.data(), 8);
    // The header stores the address low byte first.
    machine.header.loadAddress[0] = static_cast<uint8_t>(c.loadAddress);
    machine.header.loadAddress[1] = static_cast<uint8_t>(c.loadAddress >> 8);
    ResetTrack();
    EXPECT_EQ(SlotBanks(), c.slots);
  }
}

TEST_F(TrackReset, ClearsMemoryButKeepsTheDriverStub) {
  UseImage(8);
  // The fill makes a cleared byte differ from an untouched one: the first 16 bytes of page5 must
  // still hold it, the rest must be zero.
  std::memset(machine.ram, 0xAA, sizeof machine.ram);
  std::memset(machine.sram, 0xAA, sizeof machine.sram);
  std::memset(machine.page5, 0xAA, sizeof machine.page5);
  ResetTrack();
  // ASSERT stops at the first wrong byte instead of reporting thousands; the 16 stub bytes below
  // use EXPECT so that each mismatch is listed.
  for (uint8_t byte : machine.ram) ASSERT_EQ(byte, 0);
  for (uint8_t byte : machine.sram) ASSERT_EQ(byte, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(machine.page5[i], 0xAA) << i;
  for (int i = 16; i < 4096; ++i) ASSERT_EQ(machine.page5[i], 0) << i;
}

TEST_F(TrackReset, LoadsTheRegistersForInit) {
  UseImage(8);
  machine.currentTrack = 4;
  // The starting values differ from those expected after the reset, so a register that ResetTrack
  // failed to load would be noticed. Y, the cycle count and the halt state are seeded for the
  // opposite reason: they must come through unchanged.
  machine.a = machine.x = machine.sp = 0x55;
  machine.y = 0x77;
  machine.p = 0xFF;
  machine.pc = 0x1234;
  machine.cycleCount = 99;
  machine.haltState = Jammed;
  ResetTrack();
  EXPECT_EQ(machine.a, 4);
  EXPECT_EQ(machine.x, 0);
  EXPECT_EQ(machine.y, 0x77) << "Y keeps its value";
  EXPECT_EQ(machine.sp, 0xFF);
  EXPECT_EQ(machine.p, 0x04);
  EXPECT_EQ(machine.pc, 0x5000);
  EXPECT_EQ(machine.cycleCount, 99u) << "the caller's business";
  EXPECT_EQ(machine.haltState, Jammed) << "the caller's business";
  // TearDown does not restore the track number, so it is put back here for later tests.
  machine.currentTrack = 0;
}

}  // namespace
}  // namespace brimtone
