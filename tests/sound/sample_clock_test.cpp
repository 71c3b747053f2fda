// The integer sample clock must close samples where the float countdown
// does, cycle for cycle, and leave the same countdown behind.
#include "sound/render/sample_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/render/host_cpu.h"
#include "sound/render/sample_walker.h"

namespace brimtone {
namespace {

constexpr float kNtscClock = 1789772.75f;

TEST(SampleClockTest, FixedClockLaysOutTheFloatClocksCloses) {
  const int rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
  // Limits around one sample and around a frame-sequencer step; the room
  // cuts some layouts short, in and out of whole vector passes.
  const uint32_t limits[] = {1, 40, 41, 42, 300, 7457, 7458, 29781};
  const int rooms[] = {1, 7, 8, 9, 17, kSegmentSamples};
  for (const int rate : rates) {
    const float cyclesPerSample = kNtscClock / static_cast<float>(rate);
    const SampleClockUnits units = SampleClockUnits::For(cyclesPerSample);
    ASSERT_TRUE(units.exact) << rate;
    FloatSampleClock reference{cyclesPerSample, cyclesPerSample};
    for (int round = 0; round < 200; ++round) {
      const uint32_t limit = limits[round % 8];
      const int room = rooms[round % 6];
      SCOPED_TRACE(testing::Message() << rate << " Hz, round " << round);
      FixedSampleClock fixed;
      ASSERT_TRUE(FixedSampleClock::From(reference.countdown, units, fixed));
      std::vector<uint32_t> expected(kSegmentSamples);
      std::vector<uint32_t> closes(kSegmentSamples);
      const int count = reference.LayOut(limit, room, UINT32_MAX, expected.data());
      ASSERT_EQ(fixed.LayOut(limit, room, UINT32_MAX, closes.data()), count);
      expected.resize(static_cast<size_t>(count));
      closes.resize(static_cast<size_t>(count));
      EXPECT_EQ(closes, expected);
      // The integer clock's bounds on the samples' lengths, found from the
      // rate alone, hold for those it laid out.
      uint32_t shortest = 0, longest = 0, lowest = 0, highest = 0;
      FloatSampleClock::SampleBounds(expected.data(), count, shortest, longest);
      fixed.SampleBounds(closes.data(), count, lowest, highest);
      EXPECT_LE(lowest, shortest);
      EXPECT_GE(highest, longest);
      EXPECT_EQ(fixed.Countdown(), reference.countdown);
      // Part of a sample, as a segment that ends between closes leaves it.
      const uint32_t part = reference.CyclesToClose() / 2;
      reference.Advance(part);
      fixed.Advance(part);
      EXPECT_EQ(fixed.Countdown(), reference.countdown);
    }
  }
}

TEST(SampleClockTest, VectorClosesMatchThePortableLoop) {
  struct Case {
    int64_t ceiling;
    int64_t perSample;
    int shift;
    int longest;
  };
  const Case cases[] = {
      {(int64_t{7457} << 18) + 12345, 10638770, 18, 40},        // 40.58 cycles, well into a segment
      {(int64_t{1} << 18) - 1, 10638770, 18, kSegmentSamples},  // a whole segment's closes
      {(int64_t{9} << 20) + 777, 9773154, 20, kSegmentSamples},   // 9.32 cycles (192 kHz)
      {(int64_t{223} << 16) + 5, 14662400, 16, kSegmentSamples},  // 223.7 cycles (8 kHz)
      // Parts of a cycle that no longer fit 32 bits: the portable loop's way.
      {int64_t{1} << 22, (int64_t{3} << 22) - 1, 22, 1100},
  };
  for (const bool withoutAvx2 : {false, true}) {
#if BRIMTONE_HAVE_AVX2_PATHS
    avx2TurnedOff = withoutAvx2;
#endif
    for (const Case& c : cases) {
      for (int count = 0; count <= c.longest; count += count < 40 ? 1 : 97) {
        std::vector<uint32_t> expected(static_cast<size_t>(count) + 1, 0xAAAAAAAA);
        std::vector<uint32_t> closes(expected);
        LayOutClosesPortable(c.ceiling, c.perSample, c.shift, count, expected.data());
        LayOutCloses(c.ceiling, c.perSample, c.shift, count, closes.data());
        // ... and the one beyond untouched
        EXPECT_EQ(closes, expected) << c.shift << " " << count << " without AVX2 " << withoutAvx2;
      }
    }
  }
#if BRIMTONE_HAVE_AVX2_PATHS
  avx2TurnedOff = false;
#endif
}

// A cyclesPerSample whose countdown can leave its binade is not followed
// in units at all.
TEST(SampleClockTest, RatesTheUnitsCannotFollowAreRefused) {
  EXPECT_FALSE(SampleClockUnits::For(kNtscClock / 55000.0f).exact);  // 32.54: 31.54 < 32
  EXPECT_FALSE(SampleClockUnits::For(1.5f).exact);
  EXPECT_FALSE(SampleClockUnits::For(40000.0f).exact);
  FixedSampleClock clock;
  const SampleClockUnits units = SampleClockUnits::For(kNtscClock / 44100.0f);
  EXPECT_FALSE(FixedSampleClock::From(0.0f, units, clock));
  EXPECT_FALSE(FixedSampleClock::From(41.0f, units, clock));  // beyond one sample
  EXPECT_FALSE(FixedSampleClock::From(1e-7f, units, clock));  // not a whole unit
}

}  // namespace
}  // namespace brimtone
