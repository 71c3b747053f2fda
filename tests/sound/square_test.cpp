#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/apu/voice_tables.h"
#include "sound/apu/voices.h"
#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

class SquareTest : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    sound.ChannelEnable[kChDmc] = 0;
    Write(0x4015, 0x03);
  }

  // Square 1 at constant volume 15 and 50 % duty, with its length counter
  // halted so that it plays on.
  void PlaySquare1(uint16_t period, uint8_t sweep = 0x08) {
    Write(0x4000, 0xBF);
    Write(0x4001, sweep);
    Write(0x4002, static_cast<uint8_t>(period & 0xFF));
    Write(0x4003, static_cast<uint8_t>(period >> 8));
  }

  // Rising zero crossings over one second of rendered output, as the play
  // thread renders it: whole frames into 1570-byte buffers.
  int RisingCrossingsInOneSecond() {
    std::vector<int16_t> samples;
    while (samples.size() < 44100) {
      SoundSetCycle(0);
      SoundSetBuffer(buffer.data(), 1570);
      SoundRenderTo(kFrame);
      const std::vector<int16_t> frame = Samples();
      samples.insert(samples.end(), frame.begin(), frame.end());
    }
    samples.resize(44100);
    int rising = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
      if (samples[i - 1] < 0 && samples[i] >= 0) ++rising;
    }
    return rising;
  }
};

TEST_F(SquareTest, PeriodAndSweepTargetDecideTheMute) {
  struct Case {
    uint8_t sweep;
    uint16_t period;
    uint8_t muted;
  };
  const Case cases[] = {
      {0x00, 7, 1},     {0x00, 8, 0},     {0x00, 0x3FF, 0},
      {0x00, 0x400, 1}, {0x08, 0x7FF, 0},  // a negating sweep never mutes by its target
      {0x01, 0x555, 0}, {0x01, 0x556, 1},  // target 0x7FF plays, 0x801 does not
      {0x07, 0x7F0, 0}, {0x87, 0x7F1, 1},  // checked whether or not the sweep is enabled
      {0x0F, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.sweep} << " " << c.period);
    PlaySquare1(c.period, c.sweep);
    EXPECT_EQ(sound.square1.muted, c.muted);
  }
}

TEST_F(SquareTest, MutedOrSilentSquareAddsNothingAndHoldsItsPhase) {
  PlaySquare1(7);
  RenderFor(1000);
  EXPECT_EQ(Samples(), std::vector<int16_t>(24, 0));
  EXPECT_EQ(sound.square1.timer, 0);

  PlaySquare1(8);
  RenderFor(100);
  const int32_t timer = sound.square1.timer;
  const uint8_t step = sound.square1.step;
  Write(0x4015, 0x00);  // length counter cleared: silent
  RenderFor(500);
  EXPECT_EQ(sound.square1.timer, timer);
  EXPECT_EQ(sound.square1.step, step);
}

TEST_F(SquareTest, DutySetsTheHighStepsOfSixteen) {
  for (uint8_t duty = 0; duty < 4; ++duty) {
    SCOPED_TRACE(int{duty});
    SquareChannel& square = sound.square1;
    PlaySquare1(8);
    Write(0x4000, static_cast<uint8_t>(duty << 6 | 0x3F));
    square.sumLeft = 0;
    // One whole waveform: 16 steps of 9 cycles, whatever the phase.
    RenderSquare(square, 16 * 9);
    const int high = DutyTable[duty];
    EXPECT_EQ(square.sumLeft, (2 * high - 16) * 9 * 6144);
    square.sumLeft = square.sumRight = 0;
  }
}

TEST_F(SquareTest, DutyZeroIsHighOnStepsZeroAndOne) {
  SquareChannel& square = sound.square1;
  PlaySquare1(8);
  Write(0x4000, 0x3F);
  square.step = 15;
  square.timer = 0;
  std::vector<bool> high;
  for (int step = 0; step < 16; ++step) {
    square.sumLeft = 0;
    RenderSquare(square, 9);  // the first slice reloads the timer and moves to the next step
    high.push_back(square.sumLeft > 0);
  }
  std::vector<bool> expected(16, false);
  expected[0] = expected[1] = true;
  EXPECT_EQ(high, expected);
}

TEST_F(SquareTest, PeriodFdMeasures440Hz) {
  PlaySquare1(0x0FD);
  EXPECT_NEAR(RisingCrossingsInOneSecond(), 440, 1);
}

// Music drivers move a square's period across a 256 boundary without
// writing the high byte, which would restart its phase: the low byte goes
// to $FF (or $00), a sweep of shift 7 is set to add (or take) one step, a
// five-step $4017 write clocks it at once, the sweep is restored and the
// real low byte written.
TEST_F(SquareTest, SweepClockedByTheFrameCounterCarriesIntoTheHighBits) {
  struct Case {
    bool square1;
    uint16_t from;
    uint8_t low;    // written first
    uint8_t sweep;  // the one-step sweep
    uint16_t to;
  };
  const Case cases[] = {
      {true, 0x1F0, 0xFF, 0x87, 0x210},   // $1FF + ($1FF >> 7) = $202
      {true, 0x210, 0x00, 0x8F, 0x1F0},   // $200 - ($200 >> 7) - 1 = $1FB
      {false, 0x210, 0x00, 0x8F, 0x1F0},  // $200 - ($200 >> 7) = $1FC
      {false, 0x0F0, 0xFF, 0x87, 0x110},  // $FF + 1 = $100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.square1 << std::hex << " " << c.from << " -> " << c.to);
    StartEngine(0);
    sound.ChannelEnable[kChDmc] = 0;
    sound.ChannelEnable[c.square1 ? kChSquare2 : kChSquare1] = 0;
    const uint16_t base = c.square1 ? 0x4000 : 0x4004;
    SquareChannel& square = c.square1 ? sound.square1 : sound.square2;
    Write(0x4015, 0x03);
    Write(base, 0xBF);
    Write(base + 1, 0x08);
    Write(base + 2, static_cast<uint8_t>(c.from & 0xFF));
    Write(base + 3, static_cast<uint8_t>(c.from >> 8));
    RenderFor(1000);
    const uint8_t step = square.step;
    const int32_t timer = square.timer;
    Write(base + 2, c.low);
    Write(base + 1, c.sweep);
    Write(0x4017, 0xC0);
    Write(base + 1, 0x08);
    Write(base + 2, static_cast<uint8_t>(c.to & 0xFF));
    EXPECT_EQ(square.period, c.to);
    EXPECT_EQ(square.step, step);  // the phase runs on
    EXPECT_EQ(square.timer, timer);
    const double hertz = kNtscClock / (16.0 * (c.to + 1));
    EXPECT_NEAR(RisingCrossingsInOneSecond(), hertz, 1.5);
  }
}

TEST_F(SquareTest, EnvelopeDecaysOncePerPeriodPlusOneClocks) {
  struct Case {
    uint8_t control;  // $4000
    int clocks;
    uint8_t volume;
  };
  const Case cases[] = {
      {0x00, 1, 14}, {0x00, 15, 0},  {0x00, 16, 0},  {0x00, 40, 0},  // no loop: stays at 0
      {0x20, 15, 0}, {0x20, 16, 15}, {0x20, 17, 14},                 // loop: back to 15
      {0x03, 1, 14}, {0x03, 4, 14},  {0x03, 5, 13},  {0x03, 9, 12},  // period 3: every 4th
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.control} << std::dec << " x" << c.clocks);
    StartEngine(0);
    Write(0x4015, 0x01);
    Write(0x4000, c.control);
    Write(0x4003, 0x08);
    sound.square1.envelopeDivider = 0;
    // $4017 with bit 7 performs one quarter-frame clock (and a half-frame
    // clock, which leaves the envelope alone).
    for (int i = 0; i < c.clocks; ++i) Write(0x4017, 0x80);
    EXPECT_EQ(sound.square1.volume, c.volume);
  }
}

TEST_F(SquareTest, ConstantVolumeKeepsTheEnvelopeRunningAndItsPeriod) {
  Write(0x4000, 0x05);  // envelope, period 5
  Write(0x4000, 0x1A);  // constant volume 10: the period stays 5
  EXPECT_EQ(sound.square1.envelopePeriod, 5);
  EXPECT_EQ(sound.square1.volume, 10);
  Write(0x4003, 0x08);
  sound.square1.envelopeDivider = 0;
  Write(0x4017, 0x80);
  EXPECT_EQ(sound.square1.decayLevel, 14);
  EXPECT_EQ(sound.square1.volume, 10);
  Write(0x4000, 0x07);  // envelope again: takes this write's period and the decay level
  EXPECT_EQ(sound.square1.envelopePeriod, 7);
  EXPECT_EQ(sound.square1.volume, 14);
}

TEST_F(SquareTest, LengthLoadsOnlyWhileEnabled) {
  struct Case {
    uint8_t enable;
    uint8_t value;
    uint8_t length;
  };
  const Case cases[] = {{0x01, 0x70, 28},  {0x01, 0x77, 28}, {0x01, 0x08, 254},
                        {0x01, 0x0F, 254}, {0x01, 0xF8, 30}, {0x00, 0x08, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.enable} << " " << int{c.value});
    StartEngine(0);
    Write(0x4015, c.enable);
    Write(0x4000, 0x00);
    sound.square1.decayLevel = 3;
    Write(0x4003, c.value);
    EXPECT_EQ(sound.square1.lengthCounter, c.length);
    EXPECT_EQ(sound.square1.period >> 8, c.value & 7);
    EXPECT_EQ(sound.square1.decayLevel, 15);  // restarted either way
    EXPECT_EQ(sound.square1.volume, 15);
  }
}

TEST_F(SquareTest, HaltedLengthCounterHolds) {
  Write(0x4000, 0x30);  // bit 5: halt
  Write(0x4003, 0x18);  // length 2
  RenderFor(200000);
  EXPECT_EQ(sound.square1.lengthCounter, 2);
  Write(0x4000, 0x10);
  RenderFor(2 * 14915);
  EXPECT_EQ(sound.square1.lengthCounter, 0);
}

TEST_F(SquareTest, SweepMovesThePeriodAtHalfFrames) {
  struct Case {
    bool square1;
    uint8_t sweep;
    uint16_t period;
    int clocks;
    uint16_t expected;
  };
  const Case cases[] = {
      {true, 0x87, 0x200, 1, 0x204}, {true, 0x87, 0x200, 3, 0x20C},  // +$200 >> 7 each
      {true, 0x89, 0x100, 1, 0x7F},  {false, 0x89, 0x100, 1, 0x80},  // square 1 subtracts 1 more
      {true, 0x80, 0x200, 5, 0x200},                                 // shift 0: no change
      {true, 0x07, 0x200, 3, 0x200},                                 // not enabled
      {true, 0x97, 0x200, 4, 0x208},                                 // period 1: every 2nd clock
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.sweep} << " " << c.period << " x" << c.clocks);
    StartEngine(0);
    Write(0x4015, 0x03);
    const uint16_t base = c.square1 ? 0x4000 : 0x4004;
    SquareChannel& square = c.square1 ? sound.square1 : sound.square2;
    Write(base, 0x30);
    Write(base + 1, c.sweep);
    Write(base + 2, static_cast<uint8_t>(c.period & 0xFF));
    Write(base + 3, static_cast<uint8_t>(c.period >> 8 | 0x08));
    for (int i = 0; i < c.clocks; ++i) ClockLengthAndSweep(square);
    EXPECT_EQ(square.period, c.expected);
  }
}

TEST_F(SquareTest, SweepNeedsALengthAndAnUnmutedVoice) {
  Write(0x4000, 0x30);
  Write(0x4001, 0x81);
  Write(0x4002, 0x00);
  Write(0x4003, 0x0A);  // period $200
  Write(0x4015, 0x00);  // length 0
  ClockLengthAndSweep(sound.square1);
  EXPECT_EQ(sound.square1.period, 0x200);

  Write(0x4015, 0x01);
  Write(0x4002, 0x00);
  Write(0x4003, 0x0C);  // period $400 + $200 = target $600: plays
  ClockLengthAndSweep(sound.square1);
  EXPECT_EQ(sound.square1.period, 0x600);
  EXPECT_EQ(sound.square1.muted, 1);  // the next target $900 mutes
  ClockLengthAndSweep(sound.square1);
  EXPECT_EQ(sound.square1.period, 0x600);
}

TEST_F(SquareTest, FrameSequencerClocksSweepAtSteps1And3Only) {
  Write(0x4000, 0x30);
  Write(0x4001, 0x87);
  Write(0x4002, 0x00);
  Write(0x4003, 0x0A);  // period $200
  SoundRenderTo(7458);
  EXPECT_EQ(sound.square1.period, 0x204);
  SoundRenderTo(14915);
  EXPECT_EQ(sound.square1.period, 0x204);
  SoundRenderTo(22373);
  EXPECT_EQ(sound.square1.period, 0x208);
}

TEST_F(SquareTest, PeriodWritesKeepThePhase) {
  PlaySquare1(0x100);
  RenderFor(3000);
  const uint8_t step = sound.square1.step;
  const int32_t timer = sound.square1.timer;
  Write(0x4002, 0x80);
  Write(0x4003, 0x01);
  EXPECT_EQ(sound.square1.step, step);
  EXPECT_EQ(sound.square1.timer, timer);
}

}  // namespace
}  // namespace brimtone::test
