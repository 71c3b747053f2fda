// A mono walk keeps the right sums as their difference from the left ones;
// what it hands back must be what a stereo walk of the same stretches gives.
#include "sound/sample_walker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/level_sink.h"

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
  grid.close[count] = kNoClose;
  grid.length = length;
  grid.firstCycles = count > 0 ? static_cast<int32_t>(grid.close[0]) + held : 1;
  grid.samplesPerCycle = (uint64_t{1} << 32) / 41;
  grid.shortest = count > 1 ? 40 : 0;
  grid.longest = count > 1 ? 41 : 0;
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

}  // namespace
}  // namespace brimtone
