#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

using RenderLoopTest = SoundEngineTest;

// DMC levels as the default tables give them: (level - 64) * 24576 / 128.
constexpr int16_t DmcLevel(int level) { return static_cast<int16_t>((level - 64) * 192); }

TEST_F(RenderLoopTest, FramesAlternateBetween733And734Samples) {
  const int expected[] = {733, 734, 734, 734, 734, 733, 734, 734, 734, 734, 733};
  for (int count : expected) {
    SoundSetCycle(0);
    SoundSetBuffer(buffer.data(), 1570);
    SoundRenderTo(kFrame);
    EXPECT_EQ(SoundTakeBytes(0), 2 * count);
  }
}

TEST_F(RenderLoopTest, SamplesCloseAtTheCeilingOfTheirPeriod) {
  const uint32_t closes[] = {41, 82, 122, 163, 203, 244};
  uint32_t from = 0;
  for (uint32_t close : closes) {
    SCOPED_TRACE(close);
    const int before = sound.bytesWritten;
    if (close - 1 > from) SoundRenderTo(close - 1);
    EXPECT_EQ(sound.bytesWritten, before);
    SoundRenderTo(close);
    EXPECT_EQ(sound.bytesWritten, before + 2);
    from = close;
  }
}

TEST_F(RenderLoopTest, FirstSampleAveragesCycles0To40) {
  Write(0x4011, 64);            // level 64 sounds 0
  SoundWrite(0x4011, 127, 20);  // cycles 20-40 at the top level
  SoundRenderTo(41);
  ASSERT_EQ(Samples().size(), 1u);
  EXPECT_EQ(Samples()[0], 21 * DmcLevel(127) / 41);
}

TEST_F(RenderLoopTest, FrameSequencerStepsFallOnTheirExactCycles) {
  // Envelope period 0: one decay step per quarter frame. Four-step mode from
  // reset: steps 1 and 3 also clock the length counter.
  Write(0x4015, 0x01);
  Write(0x4000, 0x00);
  Write(0x4003, 0x08);  // length 254, decay restarts at 15
  struct Case {
    uint32_t cycle;
    uint8_t volume;
    uint8_t length;
  };
  const Case cases[] = {{7457, 15, 254},  {7458, 14, 253},  {14914, 14, 253}, {14915, 13, 253},
                        {22372, 13, 253}, {22373, 12, 252}, {29829, 12, 252}, {29830, 11, 252},
                        {37287, 11, 252}, {37288, 10, 251}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycle);
    SoundRenderTo(c.cycle);
    EXPECT_EQ(sound.square1.volume, c.volume);
    EXPECT_EQ(sound.square1.lengthCounter, c.length);
  }
  EXPECT_EQ(sound.frameIrqFlag, 1);  // the fourth step raised it
}

TEST_F(RenderLoopTest, StepsCountRenderedCyclesAcrossFrames) {
  Write(0x4015, 0x01);
  Write(0x4000, 0x00);
  Write(0x4003, 0x08);
  // Frames of 20000 cycles, each restarting at cycle 0: the steps still fall
  // at 7458, 14915, 22373 and 29830 rendered cycles.
  SoundRenderTo(20000);
  EXPECT_EQ(sound.square1.volume, 13);
  SoundSetCycle(0);
  SoundRenderTo(2372);
  EXPECT_EQ(sound.square1.volume, 13);
  SoundRenderTo(2373);
  EXPECT_EQ(sound.square1.volume, 12);
}

TEST_F(RenderLoopTest, ConstantLevelAveragesToItselfAtAnyRate) {
  for (int rate : {44100, 48000, 22050, 8000, 96000, 11025}) {
    SCOPED_TRACE(rate);
    StartEngine(0);
    SoundSetFormat(rate, 16, 1);
    Write(0x4011, 100);
    RenderFor(20000);
    const std::vector<int16_t> samples = Samples();
    ASSERT_FALSE(samples.empty());
    for (int16_t sample : samples) ASSERT_EQ(sample, DmcLevel(100));
  }
}

TEST_F(RenderLoopTest, DmcLevelAttenuatesTriangleAndNoiseWithTruncation) {
  struct Case {
    int16_t triangleLevel;
    uint8_t directLoad;
    bool dmcEnabled;
    int16_t expected;
  };
  const Case cases[] = {
      {1000, 64, true, 701},                           // 1000 * 0.70125
      {1000, 0, true, 1000},                           // gain 1.0
      {1000, 1, true, 1000},   {1000, 16, true, 759},  // 0.759375, the dip after index 15
      {1000, 15, true, 769},                           // 0.76960933
      {1000, 127, true, 570},                          // the quietest
      {-1000, 64, true, -701},                         // toward zero, not down
      {1000, 64, false, 1000},                         // without the DMC no gain is applied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.triangleLevel << " at " << int{c.directLoad});
    StartEngine(0);
    HoldTriangleAt(c.triangleLevel, c.triangleLevel);
    for (int16_t& level : sound.dmc.tableLeft) level = 0;
    sound.ChannelEnable[kChDmc] = c.dmcEnabled ? 1 : 0;
    Write(0x4011, c.directLoad);
    RenderFor(41);
    ASSERT_EQ(Samples().size(), 1u);
    EXPECT_EQ(Samples()[0], c.expected);
  }
}

TEST_F(RenderLoopTest, DisabledChannelsAreLeftOutOfTheMix) {
  HoldTriangleAt(1000, 1000);
  sound.ChannelEnable[kChTriangle] = 0;
  sound.ChannelEnable[kChDmc] = 0;
  RenderFor(82);
  EXPECT_EQ(Samples(), (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(sound.triangle.sumLeft, 0);  // cleared all the same
}

// Output bytes of one sample frame for each format, from a mixed left and
// right value (the triangle's two tables; the DMC is left out).
TEST_F(RenderLoopTest, FormatsClipAndStoreTheirLayout) {
  struct Case {
    int bits;
    int channels;
    int16_t left;
    int16_t right;
    int triangleScale;  // the DMC adds the same level again when 2
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {16, 1, 0x1234, 0, 1, {0x34, 0x12}},
      {16, 1, -2, 0, 1, {0xFE, 0xFF}},
      {16, 1, 20000, 0, 2, {0xFF, 0x7F}},   // 40000 clips to 32767
      {16, 1, -20000, 0, 2, {0x00, 0x80}},  // -40000 clips to -32768
      {16, 2, 0x0102, -0x0102, 1, {0x02, 0x01, 0xFE, 0xFE}},
      {8, 1, 0, 0, 1, {0x80}},
      {8, 1, 0x1234, 0, 1, {0x92}},
      {8, 1, -256, 0, 1, {0x7F}},
      {8, 2, -20000, 20000, 2, {0x00, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bits << "-bit, " << c.channels << " channels, " << c.left << "/" << c.right);
    StartEngine(0);
    SoundSetFormat(44100, c.bits, c.channels);
    HoldTriangleAt(c.left, c.right);
    if (c.triangleScale == 2) {
      for (int16_t& level : sound.dmc.tableLeft) level = c.left;
      for (int16_t& level : sound.dmc.tableRight) level = c.right;
      Write(0x4011, 0);  // gain 1.0
    } else {
      sound.ChannelEnable[kChDmc] = 0;
    }
    buffer.assign(16, 0xAA);
    SoundSetBuffer(buffer.data(), 16);
    RenderFor(41);
    ASSERT_EQ(SoundTakeBytes(0), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.bytes.size()), c.bytes);
    EXPECT_EQ(buffer[c.bytes.size()], 0xAA);  // nothing beyond the frame is touched
  }
}

TEST_F(RenderLoopTest, MonoHearsOnlyTheLeftTables) {
  HoldTriangleAt(300, 9000);
  sound.ChannelEnable[kChDmc] = 0;
  RenderFor(41);
  EXPECT_EQ(Samples(), (std::vector<int16_t>{300}));
}

TEST_F(RenderLoopTest, NoRoomWritesNothing) {
  SoundSetBuffer(buffer.data(), 0);
  RenderFor(kFrame);
  EXPECT_EQ(SoundTakeBytes(0), 0);
  SoundSetBuffer(buffer.data(), 1);  // less than one frame of 16-bit mono
  RenderFor(kFrame);
  EXPECT_EQ(SoundTakeBytes(0), 0);
}

TEST_F(RenderLoopTest, HeldBackSampleAveragesEverythingSinceTheLastWritten) {
  Write(0x4011, 64);
  SoundSetBuffer(buffer.data(), 2);
  SoundRenderTo(41);  // written
  Write(0x4011, 127);
  SoundRenderTo(82);  // due but no room: held back
  EXPECT_EQ(SoundTakeBytes(1), 2);
  SoundWrite(0x4011, 64, 100);
  SoundRenderTo(122);
  ASSERT_EQ(Samples().size(), 1u);
  // Cycles 41-99 at the top level, 100-121 at 0.
  EXPECT_EQ(Samples()[0], 59 * DmcLevel(127) / 81);
}

TEST_F(RenderLoopTest, LongHeldBackRenderDoesNotOverflowTheSums) {
  Write(0x4011, 0);  // the most negative DMC level, every cycle
  SoundSetBuffer(buffer.data(), 0);
  RenderFor(1000000);
  SoundSetBuffer(buffer.data(), 1570);
  RenderFor(200);
  const std::vector<int16_t> samples = Samples();
  ASSERT_FALSE(samples.empty());
  for (int16_t sample : samples) EXPECT_EQ(sample, DmcLevel(0));
}

TEST_F(RenderLoopTest, AccessAtTheCurrentCycleRendersNothing) {
  RenderFor(1000);
  const int bytes = sound.bytesWritten;
  EXPECT_EQ(SoundWrite(0x4011, 10, sound.currentCycle), 0);
  uint8_t value = 0;
  EXPECT_EQ(SoundRead(0x4015, &value, sound.currentCycle), 0);
  EXPECT_EQ(SoundRenderTo(sound.currentCycle), 0);
  EXPECT_EQ(sound.bytesWritten, bytes);
}

TEST_F(RenderLoopTest, LaterAccessRendersTheGapWithTheOldSettings) {
  Write(0x4011, 127);
  SoundWrite(0x4011, 64, 1000);
  const std::vector<int16_t> samples = Samples();
  EXPECT_EQ(sound.currentCycle, 1000u);
  ASSERT_EQ(samples.size(), 24u);  // samples close at 41 ... 974
  for (int16_t sample : samples) EXPECT_EQ(sample, DmcLevel(127));
}

// Accesses cut spans wherever they fall; cutting must not change a single
// output sample. (Fetch cycles stalled inside a frame are not carried into the
// next one, so only the very end of the runs may differ in length.)
TEST_F(RenderLoopTest, CuttingSpansAtAccessesChangesNoSample) {
  auto renderBusyFrames = [this](uint32_t accessEvery) {
    StartEngine(kChipMmc5, 1);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
    const uint8_t setup[][2] = {
        {0x15, 0x1F}, {0x00, 0x9F}, {0x02, 0x40}, {0x03, 0x01}, {0x04, 0x4C}, {0x06, 0x23},
        {0x07, 0x02}, {0x08, 0x90}, {0x0A, 0x80}, {0x0B, 0x00}, {0x0C, 0x06}, {0x0E, 0x85},
        {0x0F, 0x08}, {0x10, 0x4D}, {0x12, 0x00}, {0x13, 0x20}, {0x15, 0x1F}, {0x01, 0x93}};
    for (const auto& write : setup) Write(static_cast<uint16_t>(0x4000 + write[0]), write[1]);
    Write(0x5015, 0x03);
    Write(0x5000, 0x3F);
    Write(0x5002, 0x99);
    Write(0x5003, 0x00);
    std::vector<int16_t> out;
    uint32_t start = 0;
    for (int frame = 0; frame < 4; ++frame) {
      SoundSetCycle(start);
      SoundSetBuffer(buffer.data(), 1570);
      uint32_t cycle = start;
      while (accessEvery != 0 && cycle + accessEvery < kFrame) {
        cycle += accessEvery;
        uint8_t value = 0;
        cycle += static_cast<uint32_t>(SoundRead(0x4009, &value, cycle));
      }
      start = static_cast<uint32_t>(SoundRenderTo(kFrame));
      const std::vector<int16_t> samples = Samples();
      out.insert(out.end(), samples.begin(), samples.end());
    }
    return out;
  };
  const std::vector<int16_t> straight = renderBusyFrames(0);
  for (uint32_t every : {1u, 7u, 40u, 41u, 997u, 7458u}) {
    SCOPED_TRACE(every);
    std::vector<int16_t> cut = renderBusyFrames(every);
    ASSERT_NEAR(static_cast<double>(cut.size()), static_cast<double>(straight.size()), 2.0);
    const size_t common = std::min(cut.size(), straight.size());
    cut.resize(common);
    EXPECT_EQ(cut, std::vector<int16_t>(straight.begin(), straight.begin() + common));
  }
}

TEST_F(RenderLoopTest, RenderingWithoutASampleClockOnlyMovesThePosition) {
  sound = SoundEngine{};
  SoundInit();
  SoundReset(0);
  SoundSetBuffer(buffer.data(), 1570);
  EXPECT_EQ(SoundRenderTo(5000), 0);
  EXPECT_EQ(sound.currentCycle, 5000u);
  EXPECT_EQ(SoundTakeBytes(0), 0);
}

}  // namespace
}  // namespace brimtone::test
