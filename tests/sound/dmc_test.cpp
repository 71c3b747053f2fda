#include <gtest/gtest.h>

#include <cstdint>

#include "sound/apu/voices.h"
#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

using DmcTest = SoundEngineTest;

TEST_F(DmcTest, SeventeenByteSampleEndsAfter7344CyclesWithAStallOf17) {
  Write(0x4010, 0x8F);  // interrupt on, rate 54 cycles per bit
  Write(0x4012, 0x00);  // $C000
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  EXPECT_EQ(sound.dmc.bytesLeft, 17);
  DmcChannel& dmc = sound.dmc;
  EXPECT_EQ(RenderDmc(dmc, 7343), 17u);
  EXPECT_EQ(dmc.active, 1);
  EXPECT_EQ(RenderDmc(dmc, 1), 0u);
  EXPECT_EQ(dmc.active, 0);
  EXPECT_EQ(dmc.irqFlag, 1);
  EXPECT_EQ(dmc.noJump, 1);
}

TEST_F(DmcTest, RenderingAcrossASampleReturnsItsFetchesAsStall) {
  Write(0x4010, 0x0F);
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  EXPECT_EQ(SoundRenderTo(10000), 17);
  EXPECT_EQ(sound.currentCycle, 10017u);
}

TEST_F(DmcTest, LoopingSampleStallsAFrameByAbout69Cycles) {
  Write(0x4010, 0x4F);
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  const int stall = SoundRenderTo(kFrame);
  // One fetch per 8 x 54 cycles, over the frame and the stall cycles too.
  EXPECT_NEAR(stall, 69, 1);
  EXPECT_EQ(stall, static_cast<int>((kFrame + stall + 431) / 432));
  EXPECT_EQ(sound.currentCycle, kFrame + static_cast<uint32_t>(stall));
  EXPECT_EQ(sound.dmc.active, 1);
}

TEST_F(DmcTest, WriteDuringPlaybackReturnsTheCatchUpStall) {
  Write(0x4010, 0x4F);
  Write(0x4013, 0xFF);
  Write(0x4015, 0x10);
  const int stall = SoundWrite(0x4000, 0x00, 5000);
  EXPECT_EQ(stall, 12);  // fetches at 0, 432, ... 4752 over 5000 + 12 cycles
  FlushPendingWrites();  // the write may wait, but lands after the fetches
  EXPECT_EQ(sound.currentCycle, 5000u + 12u);
}

TEST_F(DmcTest, LevelMovesBy2WithinItsRange) {
  struct Case {
    uint8_t level;
    uint8_t byte;
    uint8_t expected;
  };
  const Case cases[] = {{125, 0xFF, 127}, {126, 0xFF, 126}, {127, 0xFF, 127}, {64, 0xFF, 66},
                        {1, 0x00, 1},     {0, 0x00, 0},     {2, 0x00, 0},     {64, 0x00, 62}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.level} << " with " << int{c.byte});
    StartEngine(0);
    Rom(0xC000) = c.byte;
    Write(0x4010, 0x00);
    Write(0x4011, c.level);
    Write(0x4012, 0x00);
    Write(0x4013, 0x01);
    Write(0x4015, 0x10);
    RenderDmc(sound.dmc, 1);  // the first bit is applied at once
    EXPECT_EQ(sound.dmc.level, c.expected);
    EXPECT_EQ(sound.dmc.gainIndex, c.expected);
  }
}

TEST_F(DmcTest, SampleRunningPastFfffContinuesAt8000) {
  for (int i = 0; i < 64; ++i) Rom(static_cast<uint16_t>(0xFFC0 + i)) = 0x00;
  Rom(0x8000) = 0xFF;
  Rom(0xC000) = 0xFF;
  Write(0x4011, 64);
  Write(0x4010, 0x0F);
  Write(0x4012, 0xFF);  // $FFC0
  Write(0x4013, 0x04);  // 65 bytes
  Write(0x4015, 0x10);
  EXPECT_EQ(RenderDmc(sound.dmc, 65 * 8 * 54), 65u);
  // 512 bits down from 64 reach 0; the byte from $8000 then climbs 8 steps.
  EXPECT_EQ(sound.dmc.level, 16);
  EXPECT_EQ(sound.dmc.active, 0);
}

TEST_F(DmcTest, LoopingSampleFetchesItsFirstByteAgainWithoutAGap) {
  Rom(0xC000) = 0xFF;
  for (int i = 1; i < 17; ++i) Rom(static_cast<uint16_t>(0xC000 + i)) = 0x55;
  Write(0x4011, 10);
  Write(0x4010, 0x4F);
  Write(0x4012, 0x00);
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  RenderDmc(sound.dmc, 17 * 8 * 54 - 1);  // up to the last bit of the first pass
  const uint8_t level = sound.dmc.level;
  RenderDmc(sound.dmc, 1);  // the next bit is the first of $C000 again: up
  EXPECT_EQ(sound.dmc.level, level + 2);
  EXPECT_EQ(sound.dmc.bytesLeft, 16);
}

TEST_F(DmcTest, InterruptFlagLifecycle) {
  Write(0x4010, 0x8F);
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  RenderFor(8000);
  EXPECT_EQ(Read(0x4015) & 0x90, 0x80);
  EXPECT_EQ(Read(0x4015) & 0x80, 0x80);  // reading does not clear it
  Write(0x4010, 0x0F);
  EXPECT_EQ(Read(0x4015) & 0x80, 0);

  Write(0x4010, 0x8F);
  Write(0x4015, 0x10);
  RenderFor(8000);
  EXPECT_EQ(Read(0x4015) & 0x80, 0x80);
  Write(0x4015, 0x00);
  EXPECT_EQ(Read(0x4015) & 0x80, 0);
}

TEST_F(DmcTest, StartRulesForLengthAndPlayback) {
  Write(0x4013, 0x00);
  Write(0x4015, 0x10);
  EXPECT_EQ(sound.dmc.active, 0);  // a length of 1 does not start

  Write(0x4010, 0x00);
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  EXPECT_EQ(sound.dmc.active, 1);
  RenderFor(5000);
  const uint16_t bytesLeft = sound.dmc.bytesLeft;
  Write(0x4015, 0x10);  // already playing: not restarted
  EXPECT_EQ(sound.dmc.bytesLeft, bytesLeft);

  Rom(0xC000) = 0xFF;
  const uint8_t level = sound.dmc.level;
  Write(0x4015, 0x00);  // stops at once, keeping the level
  EXPECT_EQ(sound.dmc.active, 0);
  EXPECT_EQ(sound.dmc.noJump, 1);
  RenderFor(5000);
  EXPECT_EQ(sound.dmc.level, level);
}

TEST_F(DmcTest, AddressAndLengthRegisters) {
  Write(0x4012, 0x41);
  EXPECT_EQ(sound.dmc.startBank, 5);  // $C000 + $41 * 64 = $D040
  EXPECT_EQ(sound.dmc.startOffset, 0x040);
  Write(0x4013, 0xFF);
  EXPECT_EQ(sound.dmc.sampleLength, 4081);
  Write(0x4010, 0xC3);
  EXPECT_EQ(sound.dmc.ratePeriod, 320);
  EXPECT_NE(sound.dmc.irqEnabled, 0);
  EXPECT_NE(sound.dmc.loop, 0);
}

TEST_F(DmcTest, DirectLoadWithoutSmoothingJumps) {
  Write(0x4011, 0xF4);
  EXPECT_EQ(sound.dmc.level, 0x74);
  EXPECT_EQ(sound.dmc.gainIndex, 0x74);
}

TEST_F(DmcTest, SmoothingGlidesOneLevelPer100Cycles) {
  StartEngine(0, 1);
  sound.dmc.level = 64;
  sound.dmc.slewTarget = 64;
  Write(0x4011, 0x74);  // 116: 52 levels up
  EXPECT_EQ(sound.dmc.level, 64);
  EXPECT_EQ(sound.dmc.gainIndex, 116);
  // The first step falls at once, the 52nd at cycle 5100, and the glide is
  // over at the expiry after that, cycle 5200.
  RenderDmc(sound.dmc, 5099);
  EXPECT_EQ(sound.dmc.level, 115);
  RenderDmc(sound.dmc, 101);
  EXPECT_EQ(sound.dmc.level, 116);
  EXPECT_EQ(sound.dmc.slewTimer, 0);
}

TEST_F(DmcTest, SmoothingCompletesTheGlideInProgressOnANewTarget) {
  StartEngine(0, 1);
  sound.dmc.level = 64;
  sound.dmc.slewTarget = 64;
  Write(0x4011, 0x74);
  RenderDmc(sound.dmc, 2601);  // steps at 0, 100, ... 2600
  EXPECT_EQ(sound.dmc.level, 91);
  Write(0x4011, 0x20);
  EXPECT_EQ(sound.dmc.level, 116);
  EXPECT_EQ(sound.dmc.gainIndex, 32);
  RenderDmc(sound.dmc, 84 * 100);  // the timer runs on: 84 steps down
  EXPECT_EQ(sound.dmc.level, 32);
  RenderDmc(sound.dmc, 1000);
  EXPECT_EQ(sound.dmc.level, 32);
}

TEST_F(DmcTest, SmoothingGlidesToCentreAfterReset) {
  StartEngine(0, 1);
  Write(0x4011, 64);  // noJump after reset: glide from 0, no jump
  EXPECT_EQ(sound.dmc.level, 0);
  RenderDmc(sound.dmc, 6400);
  EXPECT_EQ(sound.dmc.level, 64);
}

TEST_F(DmcTest, UnmappedBankPlaysSilenceInsteadOfFaulting) {
  SoundSetBankPointer(4, nullptr);
  Write(0x4011, 20);
  Write(0x4010, 0x0F);
  Write(0x4012, 0x00);
  Write(0x4013, 0x01);
  Write(0x4015, 0x10);
  EXPECT_EQ(RenderDmc(sound.dmc, 8 * 54 - 1), 1u);
  EXPECT_EQ(sound.dmc.level, 4);
}

}  // namespace
}  // namespace brimtone::test
