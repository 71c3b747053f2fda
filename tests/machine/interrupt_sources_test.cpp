/*
 * Drives the IRQ sources through the page handlers, as a program's reads and writes would, and
 * checks when the line is held. The fixture builds a 32 KB image, installs the plain handlers,
 * then the interrupt ones, and resets the track. The tests run no CPU: they set machine.cycleCount
 * by hand, going forward except where a frame's end is taken off. Timer, frame counter and DMC are
 * each followed from the rise of their flag to its clearing.
 */
#include "machine/interrupt_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "machine/track_reset.h"
#include "sound/sound_engine.h"
#include "support/rom_image_loan.h"

namespace brimtone {
namespace {

uint8_t Read(uint16_t address) { return machine.readHandlers[address >> 12](address); }
void Write(uint16_t address, uint8_t value) {
  machine.writeHandlers[address >> 12](address, value);
}

// A file at $8000 that may use IRQs (NSF2 flags $10), its IRQ vector $1234,
// reset for its track with the sound engine rendering into a large buffer.
class InterruptSources : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_.assign(8 * 4096, 0xEA);
    // With the image at $8000, offset $7FFE is $FFFE: the IRQ vector, low byte first. The $EA fill
    // around it tells bank bytes from what the handlers supply.
    rom_[0x7FFE] = 0x34;
    rom_[0x7FFF] = 0x12;
    machine.romImage = rom_.data();
    machine.romCapacity = static_cast<int32_t>(rom_.size());
    machine.bankCount = 8;
    std::memset(&machine.header, 0, sizeof machine.header);
    machine.header.version = 2;
    machine.header.loadAddress[1] = 0x80;
    machine.header.reserved[0] = kNsf2Irqs;
    SoundSetClocks(0, 1789772.75f, 7457.5f);
    SoundSetFormat(44100, 16, 1);
    SoundReset(0);
    SoundSetBuffer(output_.data(), static_cast<int>(output_.size()));
    InstallPageHandlers(0);
    InstallInterruptHandlers(kNsf2Irqs);
    // Comes after the header and the handlers, since the tests start from what it leaves, such as
    // the inhibited frame IRQ and the vector copied from the file.
    ResetTrack();
    machine.cycleCount = 0;
  }
  void TearDown() override {
    // Machine and engine are globals that later tests share, so the DMC setting and the handlers
    // are put back.
    SoundSetConsoleDmc(false);
    InstallPageHandlers(0);
  }

  // The clock stays at this cycle afterwards, so the reads and writes that follow a HeldAt happen
  // at that time.
  static bool HeldAt(uint32_t cycle) {
    machine.cycleCount = cycle;
    return IrqLineHeld();
  }

  std::vector<uint8_t> rom_;
  std::vector<uint8_t> output_ = std::vector<uint8_t>(1 << 18);

 private:
  test::RomImageLoan loan_;
};

// A reload of $000F gives 15 + 1 = 16 cycles, so a start at 100 raises the line at 116 and again
// at 132. Reading $401D returns the flag in bit 7 with the enable in bit 0, then clears the flag.
TEST_F(InterruptSources, TimerRaisesTheLineEveryReloadPlusOneCyclesUntilStopped) {
  EXPECT_EQ(Read(0x401B), 0xFF) << "power-up reload";
  EXPECT_EQ(Read(0x401C), 0xFF);
  EXPECT_EQ(Read(0x401D), 0x00);
  machine.cycleCount = 100;
  Write(0x401B, 0x0F);
  Write(0x401C, 0x00);
  EXPECT_EQ(Read(0x401B), 0x0F);
  EXPECT_EQ(Read(0x401C), 0x00);
  Write(0x401D, 0x01);  // 16 cycles a period from here
  EXPECT_FALSE(HeldAt(100));
  EXPECT_EQ(NextIrqEventCycle(), 116u);
  EXPECT_FALSE(HeldAt(115));
  EXPECT_TRUE(HeldAt(116));
  EXPECT_TRUE(HeldAt(120)) << "held until acknowledged";
  EXPECT_EQ(Read(0x401D), 0x81);
  EXPECT_FALSE(HeldAt(120));
  EXPECT_EQ(NextIrqEventCycle(), 132u) << "reloaded as it passed zero";
  EXPECT_FALSE(HeldAt(131));
  EXPECT_TRUE(HeldAt(132));
  Write(0x401D, 0x00);
  EXPECT_EQ(Read(0x401D), 0x80) << "stopping leaves the flag";
  EXPECT_FALSE(HeldAt(1000));
  EXPECT_EQ(Read(0x401D), 0x00);
  // Across a frame's end the count carries on.
  machine.cycleCount = 29770;
  Write(0x401D, 0x01);
  // Started at 29770, the timer is due at 29786. Taking off the frame's 29781 cycles leaves the
  // rise at cycle 5.
  InterruptSourcesFrameEnded(29781);
  EXPECT_FALSE(HeldAt(4));
  EXPECT_TRUE(HeldAt(5));
}

TEST_F(InterruptSources, IrqVectorIsRamStartingWithTheFilesBytes) {
  // The image holds $EA at $FFFA-$FFFD, so the $5010 and $500A read there come from the handlers,
  // while $FFFE-$FFFF show the file's own $1234.
  const uint16_t vectors[][2] = {{0xFFFA, 0x10}, {0xFFFB, 0x50}, {0xFFFC, 0x0A},
                                 {0xFFFD, 0x50}, {0xFFFE, 0x34}, {0xFFFF, 0x12}};
  for (const auto& [address, value] : vectors) EXPECT_EQ(Read(address), value) << address;
  EXPECT_EQ(Read(0xFFF0), 0xEA) << "the rest of the page is the bank's";
  Write(0xFFFE, 0x78);
  Write(0xFFFF, 0x56);
  Write(0xFFFA, 0x00);
  EXPECT_EQ(Read(0xFFFE), 0x78);
  EXPECT_EQ(Read(0xFFFF), 0x56);
  EXPECT_EQ(Read(0xFFFA), 0x10) << "only the IRQ vector is RAM";
  ResetTrack();
  EXPECT_EQ(Read(0xFFFE), 0x34) << "each track starts from the file's bytes";
}

// The engine's sequencer wraps, raising the flag, at its first step after a
// four-step $4017 write and then every fourth step.
TEST_F(InterruptSources, FrameCounterFlagRaisesTheLineOnlyOnceTheFileEnablesIt) {
  EXPECT_FALSE(HeldAt(40000)) << "the reset wrote $40 to $4017";
  Write(0x4017, 0x00);
  EXPECT_FALSE(HeldAt(40000));
  // A step lasts about 7457.5 cycles, so the rise comes near 47457. The bound may be early but
  // never late, or a run up to it would pass the IRQ.
  const uint32_t bound = NextIrqEventCycle();
  EXPECT_GT(bound, 40000u + 7400u);
  EXPECT_LE(bound, 40000u + 7458u) << "never past the rise";
  EXPECT_FALSE(HeldAt(40000 + 7400));
  EXPECT_TRUE(HeldAt(40000 + 7460));
  EXPECT_EQ(Read(0x4015) & 0xC0, 0x40);
  EXPECT_FALSE(HeldAt(40000 + 7461)) << "a $4015 read clears the frame flag";
  // Four steps are 29830 cycles, which puts the next rise near 77287: 76460 is before it and 77360
  // after.
  EXPECT_FALSE(HeldAt(40000 + 7460 + 29000));
  EXPECT_TRUE(HeldAt(40000 + 7460 + 29900));
  Write(0x4017, 0x40);
  EXPECT_FALSE(HeldAt(40000 + 7460 + 29901)) << "a $4017 write with bit 6 clears it";
  EXPECT_FALSE(HeldAt(40000 + 120000));
}

TEST_F(InterruptSources, DmcFlagRisesAtTheLastFetchAndClearsByWritesOnly) {
  machine.cycleCount = 1000;
  Write(0x4010, 0x8F);  // IRQ on, fastest rate
  Write(0x4012, 0x00);
  Write(0x4013, 0x00);  // one byte: played, as on the console
  Write(0x4015, 0x10);
  EXPECT_TRUE(HeldAt(1001)) << "its one byte is fetched at once";
  EXPECT_EQ(Read(0x4015) & 0x90, 0x80) << "no bytes left, the flag up";
  EXPECT_TRUE(HeldAt(1002)) << "a $4015 read leaves the DMC flag";
  Write(0x4015, 0x10);  // again: the next fetch follows the byte playing
  EXPECT_FALSE(HeldAt(1003)) << "a $4015 write clears it";
  // The fastest rate is 54 cycles a bit, so a byte plays for 8 * 54 = 432 cycles. The restarted
  // sample's fetch, and with it the flag, waits for that.
  EXPECT_FALSE(HeldAt(1000 + 7 * 54));
  EXPECT_TRUE(HeldAt(1000 + 8 * 54 + 1)) << "one byte later";
  Write(0x4010, 0x0F);
  EXPECT_FALSE(HeldAt(1000 + 8 * 54 + 2)) << "$4010 bit 7 clear clears it";
}

}  // namespace
}  // namespace brimtone
