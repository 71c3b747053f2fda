// How long a timed track plays in the player, how it fades, and where the
// dialog goes after it.
#include "player/track_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "machine/file_info.h"
#include "machine/machine_state.h"

namespace brimtone {
namespace {

class TrackTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&machine.header, 0, sizeof machine.header);
    fileInfo = FileInfo{};
  }
  void TearDown() override {
    fileInfo = FileInfo{};
    trackTimer.frames.store(0);
    trackTimer.ended.store(0);
  }
};

std::vector<int16_t> Shaped(const TimedTrack& track, uint64_t frame, int16_t level, bool& played) {
  std::vector<int16_t> samples(4, level);
  played = ShapeTimedFrame(track, frame, reinterpret_cast<uint8_t*>(samples.data()),
                           static_cast<int>(samples.size() * 2));
  return samples;
}

TEST_F(TrackTimerTest, AnEntrysTimeAndFadeGiveItsFrames) {
  const double framesPerSecond = 1789772.75 / 29781;
  TrackEntry timed;
  timed.timeMs = 1000;
  timed.fadeMs = 500;
  TrackEntry noFade;
  noFade.timeMs = 2000;
  fileInfo.tracks = {timed, noFade, TrackEntry{}};
  const struct {
    int position;
    uint64_t frames, fade;
  } cases[] = {
      {0,
       static_cast<uint64_t>(std::ceil(framesPerSecond)) +
           static_cast<uint64_t>(std::ceil(0.5 * framesPerSecond)),
       static_cast<uint64_t>(std::ceil(0.5 * framesPerSecond))},
      {1,
       static_cast<uint64_t>(std::ceil(2 * framesPerSecond)) +
           static_cast<uint64_t>(std::ceil(kDefaultFadeMs / 1000.0 * framesPerSecond)),
       static_cast<uint64_t>(std::ceil(kDefaultFadeMs / 1000.0 * framesPerSecond))},
      {2, 0, 0},  // no time: until Stop
  };
  uint32_t armed = TakeTrackTimer().armed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    fileInfo.position = c.position;
    ArmTrackTimer();
    const TimedTrack track = TakeTrackTimer();
    EXPECT_NE(track.armed, armed) << "each start is numbered anew";
    armed = track.armed;
    EXPECT_EQ(track.frames, c.frames);
    if (c.frames != 0) {
      EXPECT_EQ(track.fadeFrames, c.fade);
    }
  }
}

TEST_F(TrackTimerTest, TheLastFramesFadeLinearlyToSilenceAndThenTheTrackIsOver) {
  const TimedTrack track{10, 4, trackTimer.armed.load()};
  bool played = false;
  EXPECT_EQ(Shaped(track, 5, 1000, played), std::vector<int16_t>(4, 1000));
  EXPECT_TRUE(played);
  // Frame 6 opens the fade at full level; each sample a quarter frame lower.
  EXPECT_EQ(Shaped(track, 6, 1000, played), (std::vector<int16_t>{1000, 938, 875, 813}));
  EXPECT_EQ(Shaped(track, 9, -1000, played), (std::vector<int16_t>{-250, -188, -125, -63}));
  EXPECT_TRUE(played);
  Shaped(track, 10, 1000, played);
  EXPECT_FALSE(played);

  const TimedTrack untimed;  // every frame as it is
  EXPECT_EQ(Shaped(untimed, 1000000, 1000, played), std::vector<int16_t>(4, 1000));
  EXPECT_TRUE(played);
}

// A track change while the play thread still renders a frame of the old
// track: that frame may end the old track, which must not end the new one.
TEST_F(TrackTimerTest, TheEndOfATrackLeftBeforeItEndedDoesNotEndTheNext) {
  TrackEntry short1;
  short1.timeMs = 100;
  short1.fadeMs = 0;
  TrackEntry long1;
  long1.timeMs = 60000;
  fileInfo.tracks = {short1, long1};
  fileInfo.position = 0;
  ArmTrackTimer();
  const TimedTrack first = TakeTrackTimer();
  fileInfo.position = 1;
  ArmTrackTimer();  // the dialog has moved on; the thread has not yet
  bool played = true;
  Shaped(first, 1000, 0, played);
  EXPECT_FALSE(played) << "the old track's frame is not played";
  EXPECT_FALSE(TimedTrackEnded()) << "the new track goes on";

  const TimedTrack second = TakeTrackTimer();
  Shaped(second, 1000000, 0, played);
  EXPECT_FALSE(played);
  EXPECT_TRUE(TimedTrackEnded());
  EXPECT_FALSE(TimedTrackEnded()) << "told once";
}

TEST_F(TrackTimerTest, TheNextPositionPassesOverSoundEffects) {
  TrackEntry effect;
  effect.soundEffect = true;
  fileInfo.tracks = {TrackEntry{}, effect, TrackEntry{}, effect};
  const int expected[] = {2, 2, -1, -1};
  for (int position = 0; position < 4; ++position) {
    fileInfo.position = position;
    EXPECT_EQ(NextTimedPosition(), expected[position]) << position;
  }
  // A playlist's order is stepped through, not the file's.
  fileInfo.playlist = {TrackEntry{}, TrackEntry{}};
  fileInfo.position = 0;
  EXPECT_EQ(NextTimedPosition(), 1);
}

}  // namespace
}  // namespace brimtone
