/*
 * Checks the sound engine's setup calls by making one call on a freshly started engine and then
 * comparing the fields of the global engine state. Whether a call rebuilt the level tables is seen
 * through values planted in two of them beforehand. The settings calls are given out-of-range
 * arguments to show that each argument is judged by itself, and that countdowns already running
 * are shortened but not lengthened. The reset tests separate what restarts from what a track has
 * programmed.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

using EngineInterfaceTest = SoundEngineTest;

// Square 1's loudest entry is rebuilt to 6144 by any rebuild of its tables;
// a sentinel in its place shows whether a call rebuilt them.
constexpr int16_t kSentinel = 1234;
// One entry in each of two tables, because a change of triangle shape rebuilds the triangle's
// table and leaves the square's alone.
void PlantSentinels() {
  sound.square1.tableLeft[15] = kSentinel;
  sound.triangle.tableLeft[7] = kSentinel;
}
// Means something only after PlantSentinels: on a fresh engine the entry is 6144, so this would
// report a rebuild that nobody asked for.
bool SquareRebuilt() { return sound.square1.tableLeft[15] != kSentinel; }
bool TriangleRebuilt() { return sound.triangle.tableLeft[7] != kSentinel; }

// The fixture has already set master volume 1.5, so the table levels checked here are those at
// 1.5, not at whatever SoundInit alone leaves.
TEST_F(EngineInterfaceTest, InitSetsChannelDefaultsAndBuildsTables) {
  for (int channel = 0; channel < kMixChannelCount; ++channel) {
    EXPECT_EQ(sound.ChannelVolume[channel], 255);
    EXPECT_EQ(sound.ChannelPan[channel], 0);
    EXPECT_EQ(sound.ChannelEnable[channel], 1);
  }
  EXPECT_EQ(sound.square1.tableLeft[15], 6144);
  EXPECT_EQ(sound.dmc.tableLeft[0], -12288);
  EXPECT_FLOAT_EQ(sound.dmc.TriNoiseGain[0], 1.0f);
}

TEST_F(EngineInterfaceTest, SetFormatIgnoresInvalidDepthAndChannelCount) {
  PlantSentinels();
  // The rate is valid and is taken, although the depth and the channel count beside it are
  // refused; a frame stays 16 bits of mono, 2 bytes.
  SoundSetFormat(22050, 12, 3);
  EXPECT_EQ(sound.sampleRate, 22050);
  EXPECT_EQ(sound.bitsPerSample, 16);
  EXPECT_EQ(sound.channelCount, 1);
  EXPECT_EQ(sound.bytesPerFrame, 2);
  EXPECT_FLOAT_EQ(sound.cyclesPerSample, kNtscClock / 22050.0f);
  EXPECT_FALSE(SquareRebuilt());
}

TEST_F(EngineInterfaceTest, StereoSwitchRebuildsOnlyWhenTheCountChanges) {
  RenderFor(500);
  const int bytes = sound.bytesWritten;
  PlantSentinels();
  SoundSetFormat(44100, 16, 2);
  EXPECT_TRUE(SquareRebuilt());
  EXPECT_EQ(sound.bytesPerFrame, 4);
  // A format change does not rewind the buffer: bytes rendered in the old format still count.
  EXPECT_EQ(sound.bytesWritten, bytes);

  PlantSentinels();
  SoundSetFormat(44100, 16, 2);
  EXPECT_FALSE(SquareRebuilt());
  EXPECT_EQ(sound.bytesWritten, bytes);

  SoundSetFormat(44100, 8, 1);
  EXPECT_TRUE(SquareRebuilt());
  EXPECT_EQ(sound.bytesPerFrame, 1);
}

TEST_F(EngineInterfaceTest, SampleRateChangeCapsButNeverExtendsTheWait) {
  struct Case {
    int rate;
    float expectedCountdown;  // from a full 44100 Hz period
  };
  // About 40.58 cycles. At 22050 Hz the period grows to 81.17 but the wait stays 40.58; at 88200
  // Hz it is cut to 20.29.
  const float full = kNtscClock / 44100.0f;
  const Case cases[] = {
      {22050, full},                   // lowering keeps the time to the next sample
      {88200, kNtscClock / 88200.0f},  // raising caps it at the shorter period
      {0, full},                       // an invalid rate changes nothing
      {-5, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    StartEngine(0);
    SoundSetFormat(c.rate, 16, 1);
    EXPECT_FLOAT_EQ(sound.sampleCountdown, c.expectedCountdown);
  }
}

TEST_F(EngineInterfaceTest, SetClocksIgnoresOutOfRangeArguments) {
  const float cyclesPerSample = sound.cyclesPerSample;
  SoundSetClocks(-1, 0.5f, 0.5f);
  EXPECT_EQ(sound.dmcRateRow, 0);
  EXPECT_FLOAT_EQ(sound.cpuClock, kNtscClock);
  EXPECT_FLOAT_EQ(sound.cyclesPerSample, cyclesPerSample);
  EXPECT_FLOAT_EQ(sound.frameStepCycles, 7457.5f);
  EXPECT_FLOAT_EQ(sound.frameCountdown, 7457.5f);
}

TEST_F(EngineInterfaceTest, SetClocksChoosesRateRowAndCapsCountdowns) {
  SoundSetClocks(1, 1662607.0f, 1000.0f);
  // The row is an offset into the rates, 16 per region, to which the low four bits of $4010 are
  // added.
  EXPECT_EQ(sound.dmcRateRow, 16);
  EXPECT_FLOAT_EQ(sound.cyclesPerSample, 1662607.0f / 44100.0f);
  // The PAL period, about 37.70 cycles, is shorter than the 40.58 still to wait, so the countdown
  // is cut to it.
  EXPECT_FLOAT_EQ(sound.sampleCountdown, 1662607.0f / 44100.0f);
  EXPECT_FLOAT_EQ(sound.frameCountdown, 1000.0f);
  // The PAL rows of the DMC rates and of the noise periods.
  Write(0x4010, 0x0F);
  EXPECT_EQ(sound.dmc.ratePeriod, 50);
  Write(0x4010, 0x00);
  EXPECT_EQ(sound.dmc.ratePeriod, 396);
  Write(0x400E, 0x8F);
  EXPECT_EQ(sound.noise.period, 3780);
  Write(0x400E, 0x02);
  EXPECT_EQ(sound.noise.period, 16);

  // The negative clock is ignored while the region and the frame step in the same call are taken.
  SoundSetClocks(0, -1.0f, 9000.0f);  // a longer step waits for the current one
  EXPECT_EQ(sound.dmcRateRow, 0);
  EXPECT_FLOAT_EQ(sound.frameStepCycles, 9000.0f);
  EXPECT_FLOAT_EQ(sound.frameCountdown, 1000.0f);
  Write(0x4010, 0x0F);
  EXPECT_EQ(sound.dmc.ratePeriod, 54);
  Write(0x400E, 0x8F);
  EXPECT_EQ(sound.noise.period, 4070);
  Write(0x400E, 0x02);
  EXPECT_EQ(sound.noise.period, 18);
}

TEST_F(EngineInterfaceTest, OutputOptionsRebuildWhatTheyChange) {
  struct Case {
    float volume;
    int smoothing;
    int triangle;
    bool squareRebuilt;
    bool triangleRebuilt;
    uint8_t smoothingAfter;
    uint8_t symmetricAfter;
  };
  // Starting from smoothing 1 and the stepped triangle.
  const Case cases[] = {
      {1.5f, -1, -1, true, true, 1, 0},    // a volume rebuilds everything
      {-1.0f, 0, -1, false, false, 0, 0},  // a negative volume is ignored
      {-1.0f, 5, 3, false, true, 1, 1},    // only the triangle shape changed
      {-1.0f, -7, 0, false, false, 1, 0},  // the shape already in force
      {0.0f, -1, 1, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.smoothing << " " << c.triangle);
    // Restarted for each case, since options set by one case would otherwise be the starting point
    // of the next.
    StartEngine(0, 1);
    PlantSentinels();
    SoundSetOutputOptions(c.volume, c.smoothing, c.triangle);
    EXPECT_EQ(SquareRebuilt(), c.squareRebuilt);
    EXPECT_EQ(TriangleRebuilt(), c.triangleRebuilt);
    EXPECT_EQ(sound.dmc.DmcSmoothing, c.smoothingAfter);
    EXPECT_EQ(sound.TriangleSymmetric, c.symmetricAfter);
  }
}

TEST_F(EngineInterfaceTest, MasterVolumeZeroSilencesEveryTable) {
  // Zero is a valid volume, unlike a negative one; the -1 arguments leave smoothing and shape as
  // they are.
  SoundSetOutputOptions(0.0f, -1, -1);
  for (int16_t level : sound.square1.tableLeft) EXPECT_EQ(level, 0);
  for (int16_t level : sound.dmc.tableLeft) EXPECT_EQ(level, 0);
  for (int16_t level : sound.triangle.tableLeft) EXPECT_EQ(level, 0);
}

TEST_F(EngineInterfaceTest, ResetPlaysEveryChipNamedAndLeavesOutUnknownBits) {
  struct Case {
    int expansion;
    uint8_t expected;
  };
  // Within a byte the two top bits are dropped, so 0x41 gives 1. Values outside a byte name no
  // chip at all: masking alone would turn -1 into 0x3F and 257 into 1.
  const Case cases[] = {{0, 0},  {1, 1},    {2, 2},       {3, 3},   {4, 4},
                        {8, 8},  {9, 9},    {16, 16},     {32, 32}, {0x3F, 0x3F},
                        {64, 0}, {0x41, 1}, {0xFF, 0x3F}, {-1, 0},  {257, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expansion);
    SoundReset(c.expansion);
    EXPECT_EQ(sound.chips, c.expected);
  }
}

TEST_F(EngineInterfaceTest, ResetRestartsTimingAndKeepsProgrammedSettings) {
  // Channels are enabled first, because a write to $4003 loads the length counter only while its
  // channel is enabled; the zero checked after the reset then proves something.
  Write(0x4015, 0x0F);
  Write(0x4000, 0x8A);
  Write(0x4002, 0x34);
  Write(0x4003, 0x0A);
  Write(0x4010, 0x4C);
  // Long enough to pass the first frame step at 7457.5 cycles and to write samples, so the
  // countdowns, step and byte count have moved before the reset.
  RenderFor(10000);
  SoundReset(0);
  EXPECT_EQ(sound.currentCycle, 0u);
  EXPECT_EQ(sound.bytesWritten, 0);
  EXPECT_EQ(sound.writePointer, sound.bufferStart);
  EXPECT_FLOAT_EQ(sound.frameCountdown, 7457.5f);
  EXPECT_FLOAT_EQ(sound.sampleCountdown, sound.cyclesPerSample);
  EXPECT_EQ(sound.sequencerStep, 0);
  EXPECT_EQ(sound.sequencerLength, 3);
  EXPECT_EQ(sound.square1.enabled, 0);
  EXPECT_EQ(sound.square1.lengthCounter, 0);
  EXPECT_EQ(sound.square1.sumLeft, 0);
  EXPECT_EQ(sound.square1.negateAdjust, 1);
  EXPECT_EQ(sound.square2.negateAdjust, 0);
  EXPECT_EQ(sound.noise.shiftRegister, 1);
  EXPECT_EQ(sound.noise.period, 2);
  // Level 0 with noJump set is what makes a first $4011 write under smoothing glide up from 0.
  EXPECT_EQ(sound.dmc.level, 0);
  EXPECT_EQ(sound.dmc.slewTarget, 64);
  EXPECT_EQ(sound.dmc.noJump, 1);
  // What the track programmed persists until its INIT writes it again.
  EXPECT_EQ(sound.square1.period, 0x234);
  EXPECT_EQ(sound.square1.envelopePeriod, 0x0A);
  EXPECT_EQ(sound.dmc.loop, 0x40);
  EXPECT_EQ(sound.dmc.ratePeriod, 106);
}

TEST_F(EngineInterfaceTest, TakeBytesRewindsOnlyWhenAsked) {
  RenderFor(1000);
  const int bytes = SoundTakeBytes(0);
  EXPECT_GT(bytes, 0);
  // The count returned is the one before the rewind, so the caller still learns how much to take.
  EXPECT_EQ(SoundTakeBytes(0), bytes);
  EXPECT_EQ(SoundTakeBytes(1), bytes);
  EXPECT_EQ(SoundTakeBytes(0), 0);
  EXPECT_EQ(sound.writePointer, buffer.data());
}

TEST_F(EngineInterfaceTest, BankPointerOutsideTheEightSlotsIsIgnored) {
  // Sixteen bytes are enough because only the pointer is compared; playing a sample from this slot
  // would read beyond them.
  const uint8_t other[16] = {};
  for (int slot : {8, -1, 100}) {
    SoundSetBankPointer(slot, other);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sound.dmc.banks[i], rom.data() + i * 0x1000);
  }
  SoundSetBankPointer(7, other);
  EXPECT_EQ(sound.dmc.banks[7], other);
}

TEST_F(EngineInterfaceTest, UnknownChipIgnoresExpansionRegisters) {
  // Chip 3 names two chips at once and so counts as none.
  SoundReset(3);
  // These are MMC5 ports, and 3 leaves the MMC5's bit, 0x08, clear, so both fields keep their
  // initial zero.
  Write(0x5015, 0x03);
  Write(0x5002, 0x40);
  EXPECT_EQ(sound.mmc5Square1.enabled, 0);
  EXPECT_EQ(sound.mmc5Square1.period, 0);
}

}  // namespace
}  // namespace brimtone::test
