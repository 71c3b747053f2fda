// A mono walk keeps the right sums as their difference from the left ones;
// what it hands back must be what a stereo walk of the same stretches gives.
#include "sound/render/sample_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/apu/voices.h"
#include "sound/render/level_sink.h"
#include "sound/vrc6/vrc6_voices.h"

namespace brimtone {
namespace {

struct Stretch {
  int32_t left;
  int32_t right;
  uint32_t cycles;
};

// Samples closing every 40 or 41 cycles over length cycles, the first
// also covering held cycles from before.
SampleGrid GridOf(uint32_t length, int32_t held) {
  SampleGrid grid{};
  int count = 0;
  for (uint32_t close = 40; close <= length && count < kSegmentSamples;
       close += 40 + static_cast<uint32_t>(count % 3 == 0)) {
    grid.close[count++] = close;
  }
  grid.count = count;
  std::fill(grid.close + count, grid.close + count + kCloseGuards, kNoClose);
  grid.length = length;
  grid.firstCycles = count > 0 ? static_cast<int32_t>(grid.close[0]) + held : 1;
  grid.samplesPerCycle = (uint64_t{1} << 32) / 41;
  grid.shortest = count > 1 ? 40 : 0;
  grid.longest = count > 1 ? 41 : 0;
  return grid;
}

// Samples 40.5 cycles apart, each closing at the cycle after the exact
// point, with the rate rounded down: a guess from the rate at a change up
// to a close lands one sample past it.
SampleGrid HalfCycleGridOf(uint32_t length, int32_t held) {
  SampleGrid grid = GridOf(length, held);
  int count = 0;
  for (uint32_t close = 40; close <= length && count < kSegmentSamples;
       close = 40 + (81 * static_cast<uint32_t>(count) + 1) / 2) {
    grid.close[count++] = close;
  }
  grid.count = count;
  std::fill(grid.close + count, grid.close + count + kCloseGuards, kNoClose);
  grid.samplesPerCycle = (uint64_t{2} << 32) / 81;
  return grid;
}

struct Walked {
  std::vector<int32_t> shares;
  int32_t sumLeft;
  int32_t sumRight;
};

template <bool kStereo, typename Walk>
Walked WalkWith(const SampleGrid& grid, int32_t sumLeft, int32_t sumRight, Walk walk) {
  ShareBuffer out;
  out.Clear(kSegmentSamples, true);
  SampleWalker<kStereo> walker(grid, out, sumLeft, sumRight);
  walk(walker);
  Walked walked;
  walker.Finish(walked.sumLeft, walked.sumRight);
  walked.shares.assign(out.stepLeft, out.stepLeft + grid.count);
  return walked;
}

template <typename Walk>
void ExpectMonoAsStereo(const SampleGrid& grid, int32_t sumLeft, int32_t sumRight, Walk walk) {
  const Walked mono = WalkWith<false>(grid, sumLeft, sumRight, walk);
  const Walked stereo = WalkWith<true>(grid, sumLeft, sumRight, walk);
  EXPECT_EQ(mono.shares, stereo.shares);
  EXPECT_EQ(mono.sumLeft, stereo.sumLeft);
  EXPECT_EQ(mono.sumRight, stereo.sumRight);
}

// The search from the rate's guess finds the first sample closing at or
// after each cycle past the first close, on closes the guess falls short of
// and on closes it overshoots.
TEST(SampleWalkerTest, SearchFromTheRateFindsTheFirstCloseAtOrAfterACycle) {
  constexpr uint32_t kLength = 3000;
  for (const SampleGrid& grid : {GridOf(kLength, 0), HalfCycleGridOf(kLength, 0)}) {
    int first = 1;
    for (uint32_t end = grid.close[0] + 1; end <= kLength; ++end) {
      while (grid.close[first] < end) ++first;
      ASSERT_EQ(grid.Rate().FirstCloseWithin(end), first) << "cycle " << end;
    }
  }
}

TEST(SampleWalkerTest, MonoWalksHandBackTheRightSumsOfAStereoWalk) {
  struct Case {
    const char* name;
    uint32_t length;
    int32_t sumLeft;  // held before the segment
    int32_t sumRight;
    std::vector<Stretch> stretches;
  };
  const std::vector<Case> cases = {
      {"right as left, sums apart from before",
       1000,
       4000,
       -7000,
       {{300, 300, 95}, {-300, -300, 170}, {300, 300, 735}}},
      {"right apart now and then",
       1000,
       0,
       0,
       {{500, 200, 30}, {500, 500, 300}, {-90, 640, 7}, {12, 12, 663}}},
      {"no close: only the difference from before carries",
       35,
       -123456,
       98765,
       {{700, 700, 20}, {700, -700, 15}}},
      {"sums that wrap", 90000, 0, 0, {{32767, -32768, 90000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleGrid grid = GridOf(c.length, 17);
    ExpectMonoAsStereo(grid, c.sumLeft, c.sumRight, [&](auto& walker) {
      size_t next = 0;
      HoldStretches(walker, c.length, [&](int32_t& left, int32_t& right, uint32_t limit) {
        const Stretch& stretch = c.stretches[next++];
        left = stretch.left;
        right = stretch.right;
        return stretch.cycles < limit ? stretch.cycles : limit;
      });
    });
    // A voice at one level that sounds part of each piece.
    const Stretch& first = c.stretches.back();
    ExpectMonoAsStereo(grid, c.sumLeft, c.sumRight, [&](auto& walker) {
      walker.InCounts(first.left, first.right, c.length, [](uint32_t m) { return m / 3; });
    });
  }
}

// A mono walk takes a voice whose level changes at least a sample apart
// change by change; a stereo walk takes it stretch by stretch. Split in two
// at every cycle, so that a run also ends on a change, before it and after
// it, the two must give the same shares and sums and leave the voice where
// the other leaves it.
template <typename State, typename Run>
void ExpectSplitsAgree(const char* name, State start, Run run) {
  SCOPED_TRACE(name);
  constexpr uint32_t kLength = 2000;
  for (const SampleGrid& grid : {GridOf(kLength, 17), HalfCycleGridOf(kLength, 17)}) {
    SCOPED_TRACE(grid.close[1] == 81 ? "closes 40.5 cycles apart" : "closes 40 or 41 apart");
    for (uint32_t split = 1; split < 700; ++split) {
      State mono = start;
      State stereo = start;
      const Walked byChange = WalkWith<false>(grid, 5000, 5000, [&](auto& walker) {
        run(mono, split, walker);
        run(mono, kLength - split, walker);
      });
      const Walked byStretch = WalkWith<true>(grid, 5000, 5000, [&](auto& walker) {
        run(stereo, split, walker);
        run(stereo, kLength - split, walker);
      });
      ASSERT_EQ(byChange.shares, byStretch.shares) << "split at " << split;
      ASSERT_EQ(byChange.sumLeft, byStretch.sumLeft) << "split at " << split;
      ASSERT_TRUE(mono == stereo) << "split at " << split;
    }
  }
}

struct TimerAndStep {
  int32_t timer;
  uint8_t step;
  bool operator==(const TimerAndStep&) const = default;
};

TEST(SampleWalkerTest, VoicesTakenChangeByChangeAsStretchByStretch) {
  struct Square {
    const char* name;
    TimerAndStep start;
    int32_t reload;
    uint8_t highSteps;
  };
  for (const Square& c : {Square{"25 % square", {7, 3}, 30, 4},
                          Square{"12.5 % square, changes 42 cycles apart", {1, 15}, 21, 2},
                          Square{"square with a timer past its period", {100, 9}, 30, 8}}) {
    ExpectSplitsAgree(c.name, c.start, [&](TimerAndStep& square, uint32_t n, auto& walker) {
      RunSquare(square.timer, square.step, c.reload, c.highSteps, 3000, 3000, n, walker);
    });
  }
  int16_t triangle[32];
  for (int i = 0; i < 32; ++i)
    triangle[i] = static_cast<int16_t>((i < 16 ? i : 31 - i) * 700 - 5000);
  ExpectSplitsAgree("triangle stepping once a longest sample", TimerAndStep{13, 30},
                    [&](TimerAndStep& state, uint32_t n, auto& walker) {
                      RunTriangle(state.timer, state.step, 41, triangle, triangle, n, walker);
                    });

  struct SawState {
    int32_t timer;
    uint8_t clockCount;
    uint8_t accumulator;
    bool operator==(const SawState&) const = default;
  };
  for (const SawState start : {SawState{5, 11, 200}, SawState{21, 4, 86}}) {
    ExpectSplitsAgree("sawtooth, odd and even clock counts", start,
                      [&](SawState& state, uint32_t n, auto& walker) {
                        Vrc6Saw saw{};
                        saw.period = 20;
                        saw.rate = 43;  // the accumulator wraps before the reset
                        for (int i = 0; i < 32; ++i) {
                          saw.tableLeft[i] = saw.tableRight[i] = static_cast<int16_t>(i * 400);
                        }
                        saw.timer = state.timer;
                        saw.clockCount = state.clockCount;
                        saw.accumulator = state.accumulator;
                        RunVrc6Saw(saw, n, walker);
                        state = {saw.timer, saw.clockCount, saw.accumulator};
                      });
  }
}

}  // namespace
}  // namespace brimtone
