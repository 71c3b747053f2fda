#include "player/loop_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "player/frame_loop_fixture.h"
#include "player/play_timing.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"

namespace brimtone {
namespace {

using test::FrameLoopTest;

class LoopSearchTest : public FrameLoopTest {
 protected:
  LoopSearchResult Search(uint8_t track, uint64_t frames, const char* fixture = "loop_tracks.nsf") {
    const std::string bytes = test::ReadFileBytes(test::FixturePath(fixture));
    LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), track);
    return SearchLoop(frames);
  }
};

// INIT has frame 0, and PLAY call n (from 0) starts frame n + 1.
constexpr uint64_t CallCycles(uint64_t call) { return (call + 1) * kFrameCycles; }

TEST_F(LoopSearchTest, FindsTheLoopWhereTheWholeStateComesBack) {
  struct Case {
    uint8_t track;
    uint64_t introCall;
    uint32_t loopCalls;
  } const cases[] = {
      // The loop's first call writes the same period with the same song
      // position both times round.
      {0, 30, 40},
      // The counter nobody reads keeps the state apart until both come
      // back together: at the common multiple of 40 and 256.
      {1, 30, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "track " << int{c.track} + 1);
    const LoopSearchResult result = Search(c.track, 6000);
    ASSERT_EQ(result.kind, LoopSearchResult::Loops);
    EXPECT_EQ(result.introCycles, CallCycles(c.introCall));
    EXPECT_EQ(result.loopCalls, c.loopCalls);
    EXPECT_EQ(result.loopCycles, uint64_t{c.loopCalls} * kFrameCycles);
    EXPECT_NEAR(result.loopSeconds, c.loopCalls * kFrameCycles / 1789772.7272727272, 1e-6);
    // Found, then held for a whole further loop before it was taken.
    EXPECT_GE(result.framesSearched, c.introCall + 1 + 2 * c.loopCalls);
  }
}

// PLAY by NMI while the second INIT idles: each NMI is a call, and the
// same song loops where the stub's calls do, within the cycles the NMI
// waits for the idle loop's instruction to end.
TEST_F(LoopSearchTest, PlayByNmiLoopsWhereTheStubsCallsDo) {
  const LoopSearchResult result = Search(0, 6000, "nmi_loop.nsf");
  ASSERT_EQ(result.kind, LoopSearchResult::Loops);
  EXPECT_EQ(result.loopCalls, 40u);
  EXPECT_NEAR(static_cast<double>(result.introCycles), static_cast<double>(CallCycles(30)), 8);
  EXPECT_NEAR(static_cast<double>(result.loopCycles), 40.0 * kFrameCycles, 8);
}

TEST_F(LoopSearchTest, SearchesNoFurtherThanTheLimit) {
  const LoopSearchResult result = Search(2, 3600);
  EXPECT_EQ(result.kind, LoopSearchResult::NoLoop);
  EXPECT_EQ(result.framesSearched, 3600u);
  // Nor does a loop that has not been confirmed within the limit count:
  // track 1 repeats at call 70 and holds by call 110.
  EXPECT_EQ(Search(0, 100).kind, LoopSearchResult::NoLoop);
}

TEST_F(LoopSearchTest, AJingleThatFallsSilentEnds) {
  const LoopSearchResult result = Search(3, 6000);
  ASSERT_EQ(result.kind, LoopSearchResult::Ends);
  // Call 20 turns the voice off at the start of frame 21.
  const double silentFrom = CallCycles(20) / 1789772.7272727272;
  EXPECT_GE(result.introSeconds, silentFrom - 1.0 / 44100);
  EXPECT_LT(result.introSeconds, silentFrom + 0.002);
  EXPECT_LT(result.framesSearched, 600u);
}

TEST_F(LoopSearchTest, ASuppressedPlayIsNotSearched) {
  NsfHeader header{};
  header.version = 2;
  header.reserved[0] = 0x40;
  EXPECT_FALSE(LoopSearchApplies(header));
  header.version = 1;  // the byte means nothing in a version 1 file
  EXPECT_TRUE(LoopSearchApplies(header));
}

}  // namespace
}  // namespace brimtone
