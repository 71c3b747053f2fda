/*
 * Checks what writes and reads of the 2A03's registers do to the shared sound state: the status
 * byte at $4015, the frame counter at $4017, reads that answer with the address, and addresses
 * that do nothing. Where timing counts, the engine is rendered up to a chosen cycle, and counters
 * and flags are then read straight from sound. Several tests restart the engine for each case, so
 * that no flag or length carries over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

using RegistersTest = SoundEngineTest;

constexpr uint16_t kLengthRegisters[] = {0x4003, 0x4007, 0x400B, 0x400F};

// A raw copy of the whole state, padding included, so two moments of the same object can be
// compared without listing its fields.
std::vector<uint8_t> EngineBytes() {
  std::vector<uint8_t> bytes(sizeof sound);
  std::memcpy(bytes.data(), &sound, sizeof sound);
  return bytes;
}

TEST_F(RegistersTest, StatusReadReportsLengthsDmcAndFlags) {
  struct Case {
    uint8_t enables;  // written to $4015, then a length to every voice
    uint8_t frameIrq;
    uint8_t dmcIrq;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x00, 0, 0, 0x00}, {0x01, 0, 0, 0x01}, {0x02, 0, 0, 0x02}, {0x04, 0, 0, 0x04},
      {0x08, 0, 0, 0x08}, {0x0F, 1, 0, 0x4F}, {0x00, 0, 1, 0x80}, {0x1F, 1, 1, 0xDF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.enables});
    StartEngine(0);
    // Gives the DMC a sample of 1 * 16 + 1 = 17 bytes, so it still has bytes left when the status
    // is read and bit 4 shows.
    Write(0x4013, 0x01);
    Write(0x4015, c.enables);
    // The enables went first, since a disabled voice takes no length. The flags are set by hand
    // after the last write, so no write can clear them before the read.
    for (uint16_t address : kLengthRegisters) Write(address, 0x08);
    sound.frameIrqFlag = c.frameIrq;
    sound.dmc.irqFlag = c.dmcIrq;
    EXPECT_EQ(Read(0x4015), c.expected);
    EXPECT_EQ(sound.frameIrqFlag, 0);        // cleared by the read
    EXPECT_EQ(sound.dmc.irqFlag, c.dmcIrq);  // not cleared by the read
  }
}

TEST_F(RegistersTest, FrameCounterReadGivesTheModeLastWritten) {
  struct Case {
    uint8_t written;
    uint8_t callerByte;
    uint8_t expected;
  };
  const Case cases[] = {{0x00, 0x00, 0x00}, {0x40, 0x00, 0x40}, {0x80, 0x00, 0x80},
                        {0xC0, 0x00, 0xC0}, {0x1F, 0x00, 0x00}, {0x00, 0xFF, 0x3F},
                        {0xC0, 0xFF, 0xFF}};
  // The two top bits come from the last write and the low six from the caller's byte: $00 written
  // and $FF passed in read as $3F.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.written} << " " << int{c.callerByte});
    Write(0x4017, c.written);
    EXPECT_EQ(Read(0x4017, c.callerByte), c.expected);
  }
}

TEST_F(RegistersTest, OtherReadsAnswerTheAddressHighByte) {
  struct Case {
    uint16_t address;
    uint8_t callerByte;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x4009, 0x00, 0x40}, {0x4000, 0x12, 0x40}, {0x4016, 0x00, 0x40},
      {0x4018, 0x00, 0x40}, {0x48FF, 0x00, 0x48}, {0x4FFF, 0x00, 0x4F},
      {0x5015, 0x00, 0x50}, {0x4800, 0x00, 0x00},  // no Namco 163: the caller's byte stays
      {0x4800, 0x5A, 0x5A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address);
    EXPECT_EQ(Read(c.address, c.callerByte), c.expected);
  }
}

TEST_F(RegistersTest, FrameInterruptFlagRisesAtTheLastStep) {
  struct Case {
    uint8_t mode;  // $4017, written at cycle 0
    uint32_t flagCycle;
  };
  // Four-step mode after a $4017 write goes straight to its last step.
  const Case cases[] = {{0x00, 7458}, {0x80, 5 * 7458 - 2}};
  // Steps lie 7457.5 cycles apart and act on the next whole cycle: the fifth falls at 37287.5 and
  // so at 37288, which is 5 * 7458 - 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mode});
    StartEngine(0);
    Write(0x4017, c.mode);
    SoundRenderTo(c.flagCycle - 1);
    EXPECT_EQ(sound.frameIrqFlag, 0);
    SoundRenderTo(c.flagCycle);
    EXPECT_EQ(sound.frameIrqFlag, 1);
  }
}

TEST_F(RegistersTest, FrameInterruptCanBeDisabledAndCleared) {
  SoundRenderTo(29830);  // the fourth step after reset
  EXPECT_EQ(Read(0x4015) & 0x40, 0x40);
  EXPECT_EQ(Read(0x4015) & 0x40, 0);  // only the first read sees it

  SoundRenderTo(29830 + 4 * 7458);
  EXPECT_EQ(sound.frameIrqFlag, 1);
  Write(0x4017, 0x40);
  EXPECT_EQ(sound.frameIrqFlag, 0);
  EXPECT_EQ(Read(0x4017), 0x40);
  // Eight steps are two full rounds of the four-step sequence, so the flag has two chances to
  // rise.
  RenderFor(8 * 7458);
  EXPECT_EQ(sound.frameIrqFlag, 0);
}

// Five-step mode clocks every unit at once, quarter and half frame alike;
// four-step mode clocks nothing.
TEST_F(RegistersTest, FiveStepWriteClocksQuarterAndHalfFrameAtOnce) {
  struct Case {
    uint8_t mode;
    bool clocks;
  };
  const Case cases[] = {{0x80, true}, {0xC0, true}, {0x00, false}, {0x40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mode});
    StartEngine(0);
    Write(0x4015, 0x0F);
    Write(0x4000, 0x00);
    Write(0x4001, 0x87);  // sweep on, divider period 0, shift 7: + period >> 7
    Write(0x4002, 0x00);
    Write(0x4003, 0x0A);
    Write(0x4008, 0x05);
    Write(0x400B, 0x08);
    Write(0x400C, 0x00);
    Write(0x400F, 0x08);
    Write(0x4017, c.mode);
    // n is the number of clocks the write causes. With one, the sweep adds $200 >> 7 = 4 to the
    // period, and the volumes, lengths and linear counter drop by 1.
    const int n = c.clocks ? 1 : 0;
    EXPECT_EQ(sound.square1.volume, 15 - n);
    EXPECT_EQ(sound.noise.volume, 15 - n);
    EXPECT_EQ(sound.triangle.linearCounter, 5 - n);
    EXPECT_EQ(sound.square1.lengthCounter, 254 - n);
    EXPECT_EQ(sound.noise.lengthCounter, 254 - n);
    EXPECT_EQ(sound.triangle.lengthCounter, 254 - n);
    EXPECT_EQ(sound.square1.period, 0x200 + 4 * n);
    EXPECT_EQ(sound.sequencerStep, c.clocks ? 0 : 4);
    EXPECT_EQ(sound.sequencerLength, c.clocks ? 4 : 3);
  }
}

TEST_F(RegistersTest, FrameCounterWriteRestartsTheCountdown) {
  Write(0x4015, 0x01);
  Write(0x4000, 0x00);
  Write(0x4003, 0x08);
  SoundRenderTo(5000);
  SoundWrite(0x4017, 0x80, 6000);  // one quarter and half clock now: 15 -> 14, 254 -> 253
  // The step that was due at cycle 7458 is gone; the next comes 7458 cycles after the write, at
  // 13458.
  SoundRenderTo(6000 + 7457);
  EXPECT_EQ(sound.square1.volume, 14);
  EXPECT_EQ(sound.square1.lengthCounter, 253);
  SoundRenderTo(6000 + 7458);
  EXPECT_EQ(sound.square1.volume, 13);
  EXPECT_EQ(sound.square1.lengthCounter, 252);  // five-step step 1 clocks the length too
}

TEST_F(RegistersTest, EnableClearingZeroesLengthCounters) {
  Write(0x4015, 0x0F);
  for (uint16_t address : kLengthRegisters) Write(address, 0x08);
  // $05 keeps bits 0 and 2, so square 1 and the triangle hold their 254.
  Write(0x4015, 0x05);
  EXPECT_EQ(sound.square1.lengthCounter, 254);
  EXPECT_EQ(sound.square2.lengthCounter, 0);
  EXPECT_EQ(sound.triangle.lengthCounter, 254);
  EXPECT_EQ(sound.noise.lengthCounter, 0);
  EXPECT_EQ(sound.square2.enabled, 0);
  Write(0x4007, 0x08);  // disabled: no length loads
  EXPECT_EQ(sound.square2.lengthCounter, 0);
}

TEST_F(RegistersTest, UnusedAddressesChangeNothing) {
  // Running first moves the state off its start values. The copy includes the position and the
  // output count, so the writes may not render anything either.
  RenderFor(3000);
  const std::vector<uint8_t> before = EngineBytes();
  const uint16_t unused[] = {0x4009, 0x400D, 0x4014, 0x4016, 0x4018, 0x401F, 0x9000, 0xF800};
  for (uint16_t address : unused) Write(address, 0xFF);
  EXPECT_EQ(EngineBytes(), before);
}

}  // namespace
}  // namespace brimtone::test
