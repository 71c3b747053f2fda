#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound/apu/noise_bits.h"
#include "sound/apu/voices.h"
#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

class TriangleNoiseTest : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    sound.ChannelEnable[kChDmc] = 0;
    Write(0x4015, 0x0F);
  }
  // $4017 with bit 7 performs one quarter-frame clock (and a half-frame
  // clock, which moves only the long lengths these cases load).
  void QuarterClocks(int count) {
    for (int i = 0; i < count; ++i) Write(0x4017, 0x80);
  }
};

// A script of register writes ("4008=05") and quarter-frame clocks ("q3"),
// then the linear counter and whether it counts.
TEST_F(TriangleNoiseTest, LinearCounterFollowsControlReloadAndArming) {
  struct Case {
    std::vector<std::string> script;
    uint8_t counter;
    uint8_t counting;
  };
  const Case cases[] = {
      {{"4008=05", "400B=08", "q4"}, 1, 1},
      {{"4008=05", "400B=08", "q5"}, 0, 1},  // five clocks, then the waveform holds
      {{"4008=05", "400B=08", "q9"}, 0, 1},
      {{"4008=85", "400B=08", "4008=05", "q9"}, 5, 0},  // never armed: holds at 5
      {{"4008=85", "400B=08", "q9"}, 5, 0},             // control set: holds its reload
      {{"4008=05", "400B=08", "q2", "4008=7F"}, 3, 1},  // counting: only the reload changes
      {{"4008=05", "400B=08", "q2", "4008=7F", "400B=08"}, 0x7F, 0},
      {{"4008=05", "400B=08", "4008=85", "q3"}, 5, 0},  // armed, waits while control is set
      {{"4008=05", "400B=08", "4008=85", "q3", "4008=05", "q1"}, 4, 1},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& step : c.script) trace += step + " ";
    SCOPED_TRACE(trace);
    StartEngine(0);
    Write(0x4015, 0x04);
    for (const std::string& step : c.script) {
      if (step[0] == 'q') {
        QuarterClocks(std::stoi(step.substr(1)));
      } else {
        Write(static_cast<uint16_t>(std::stoi(step.substr(0, 4), nullptr, 16)),
              static_cast<uint8_t>(std::stoi(step.substr(5), nullptr, 16)));
      }
    }
    EXPECT_EQ(sound.triangle.linearCounter, c.counter);
    EXPECT_EQ(sound.triangle.linearCounting, c.counting);
  }
}

TEST_F(TriangleNoiseTest, UnarmedControlClearPlaysUntilTheLengthRunsOut) {
  Write(0x4008, 0x85);
  Write(0x400A, 0x40);
  Write(0x400B, 0x18);  // length 2
  Write(0x4008, 0x05);  // length counting enabled, linear counter never counts
  RenderFor(2 * 14915);
  EXPECT_EQ(sound.triangle.linearCounter, 5);
  EXPECT_EQ(sound.triangle.lengthCounter, 0);
}

TEST_F(TriangleNoiseTest, TrianglePeriodBelow8HoldsItsStep) {
  struct Case {
    uint16_t period;
    uint32_t cycles;
    uint8_t step;
  };
  const Case cases[] = {
      {7, 10000, 0},
      {8, 9 * 32, 0},  // one whole waveform: cpuClock / 288
      {8, 9 * 31, 31},
      {8, 9 * 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << " for " << c.cycles);
    StartEngine(0);
    Write(0x4015, 0x04);
    Write(0x4008, 0xFF);
    Write(0x400A, static_cast<uint8_t>(c.period));
    Write(0x400B, 0x08);
    sound.triangle.timer = 1;  // the first step falls on the first cycle
    RenderTriangle(sound.triangle, 1);
    ASSERT_EQ(sound.triangle.step, c.period < 8 ? 0 : 1);
    RenderTriangle(sound.triangle, c.cycles);
    EXPECT_EQ(sound.triangle.step, (c.step + (c.period < 8 ? 0 : 1)) % 32);
  }
}

TEST_F(TriangleNoiseTest, StoppedTriangleKeepsSoundingItsStep) {
  SoundSetOutputOptions(-1.0f, -1, 1);  // symmetric: step 8 is the full gain
  sound.triangle.step = 8;
  Write(0x4008, 0x80);
  Write(0x400A, 0x40);
  Write(0x4015, 0x00);  // length 0: stopped
  RenderFor(82);
  EXPECT_EQ(Samples(), (std::vector<int16_t>{6144, 6144}));
}

TEST_F(TriangleNoiseTest, SteppedTrianglePeaks) {
  const int16_t* table = sound.triangle.tableLeft;
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[7], 5376);
  EXPECT_EQ(table[8], 5376);
  EXPECT_EQ(table[23], -6144);
  EXPECT_EQ(table[24], -6144);
  EXPECT_EQ(table[31], -768);
}

// Output bits of successive shifts, one per timer period.
std::vector<uint8_t> NoiseBits(NoiseChannel& noise, int shifts) {
  std::vector<uint8_t> bits;
  for (int i = 0; i < shifts; ++i) {
    RenderNoise(noise, noise.period);
    bits.push_back(noise.outputBit);
    // The mix takes the sums every sample; left to grow they would overflow.
    noise.sumLeft = noise.sumRight = 0;
  }
  return bits;
}

// The smallest p for which the sequence, past its first bits, repeats every
// p bits over at least two whole periods.
int SequencePeriod(const std::vector<uint8_t>& bits) {
  constexpr size_t kSkip = 16;
  for (size_t p = 1; kSkip + 3 * p <= bits.size(); ++p) {
    bool repeats = true;
    for (size_t i = kSkip; i + p < bits.size() && repeats; ++i) repeats = bits[i] == bits[i + p];
    if (repeats) return static_cast<int>(p);
  }
  return 0;
}

TEST_F(TriangleNoiseTest, NoiseSequenceLengths) {
  struct Case {
    uint8_t mode;  // $400E
    int length;
  };
  for (const Case& c : {Case{0x00, 32767}, Case{0x80, 93}}) {
    SCOPED_TRACE(int{c.mode});
    StartEngine(0);
    Write(0x4015, 0x08);
    Write(0x400F, 0x08);
    Write(0x400E, c.mode);
    RenderNoise(sound.noise, 1);  // the first shift falls on the first cycle
    EXPECT_EQ(SequencePeriod(NoiseBits(sound.noise, 4 * c.length)), c.length);
  }
}

TEST_F(TriangleNoiseTest, NoiseStartsWith14OnesAfterReset) {
  Write(0x400F, 0x08);
  // The timer starts expired, so the first shift falls on the first cycle;
  // then one every 2 cycles until $400E is written.
  RenderNoise(sound.noise, 1);
  std::vector<uint8_t> bits = {sound.noise.outputBit};
  for (int i = 1; i < 15; ++i) {
    RenderNoise(sound.noise, 2);
    bits.push_back(sound.noise.outputBit);
  }
  std::vector<uint8_t> expected(14, 1);
  expected.push_back(0);
  EXPECT_EQ(bits, expected);
}

// A play that loads the noise's length before its first $400E write (as the
// first play after the program starts may) keeps a living register.
TEST_F(TriangleNoiseTest, NoiseBeforeAnyModeWriteShiftsInLongMode) {
  EXPECT_EQ(sound.noise.tapShift, 1);
  Write(0x400C, 0x3F);
  Write(0x400F, 0x08);
  NoiseBits(sound.noise, 1000);  // at the reset period
  EXPECT_NE(sound.noise.shiftRegister, 0);
  Write(0x400E, 0x04);
  EXPECT_EQ(SequencePeriod(NoiseBits(sound.noise, 4 * 32767)), 32767);
}

TEST_F(TriangleNoiseTest, ShortModeShiftsEvery6Cycles) {
  Write(0x400F, 0x08);
  Write(0x400E, 0x80);
  RenderNoise(sound.noise, 1);  // shifts at once
  const uint16_t start = sound.noise.shiftRegister;
  RenderNoise(sound.noise, 4);
  EXPECT_EQ(sound.noise.shiftRegister, start);
  RenderNoise(sound.noise, 1);
  EXPECT_NE(sound.noise.shiftRegister, start);
  EXPECT_EQ(sound.noise.tapShift, 6);
}

TEST_F(TriangleNoiseTest, SilentNoiseAddsNothingAndDoesNotShift) {
  Write(0x400C, 0x3F);
  Write(0x4015, 0x00);
  RenderFor(5000);
  EXPECT_EQ(sound.noise.shiftRegister, 1);
  for (int16_t sample : Samples()) EXPECT_EQ(sample, 0);
}

TEST_F(TriangleNoiseTest, NoiseIsUnipolarAtItsVolume) {
  Write(0x400C, 0x3F);  // constant volume 15
  Write(0x400F, 0x08);
  sound.noise.sumLeft = 0;
  // The first 14 shifts all output 1; the 15th, at cycle 28, outputs 0.
  RenderNoise(sound.noise, 28);
  EXPECT_EQ(sound.noise.sumLeft, 28 * 6144);
  RenderNoise(sound.noise, 2);
  EXPECT_EQ(sound.noise.sumLeft, 28 * 6144);
}

TEST_F(TriangleNoiseTest, NoiseRegisters) {
  Write(0x400F, 0x70);
  EXPECT_EQ(sound.noise.lengthCounter, 28);
  Write(0x400E, 0x0F);
  EXPECT_EQ(sound.noise.period, 4070);
  EXPECT_EQ(sound.noise.tapShift, 1);
  Write(0x400E, 0x80);
  EXPECT_EQ(sound.noise.period, 6);
  Write(0x400C, 0x17);
  EXPECT_EQ(sound.noise.volume, 7);
  EXPECT_EQ(sound.noise.lengthEnabled, 1);
}

// Skipping a silent noise ahead must leave register, output bit and timer
// as the renderer's shift-by-shift walk does, in both modes, from the first
// cycle of a period to its last, and over long runs.
TEST_F(TriangleNoiseTest, SkippedNoiseMatchesShiftingThrough) {
  struct Case {
    uint8_t tap;
    uint16_t period;
    int32_t timer;
    uint32_t cycles;
  };
  const Case cases[] = {
      {1, 4, 1, 1},          {1, 4, 3, 2},     {1, 4, 3, 3},     {1, 4, 3, 7},
      {6, 8, 5, 200},        {6, 2, 2, 99999}, {1, 2, 1, 65536}, {1, 1016, 700, 3000000},
      {6, 1016, 1016, 1016},
  };
  for (const Case& c : cases) {
    for (const uint16_t start : {uint16_t{1}, uint16_t{0x4A5B}, uint16_t{0xFFFF}}) {
      SCOPED_TRACE(testing::Message() << int{c.tap} << " " << c.period << " " << c.timer << " "
                                      << c.cycles << " " << start);
      NoiseChannel shifted{};
      shifted.tapShift = c.tap;
      shifted.period = c.period;
      shifted.timer = c.timer;
      shifted.shiftRegister = start;
      shifted.outputBit = 1;
      shifted.lengthCounter = 1;
      NoiseChannel skipped = shifted;
      RenderNoise(shifted, c.cycles);
      ASSERT_TRUE(SkipNoise(skipped, c.cycles));
      EXPECT_EQ(skipped.shiftRegister, shifted.shiftRegister);
      EXPECT_EQ(skipped.outputBit, shifted.outputBit);
      EXPECT_EQ(skipped.timer, shifted.timer);
    }
  }
}

}  // namespace
}  // namespace brimtone::test
