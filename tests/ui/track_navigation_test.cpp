/*
 * Steps through tracks by calling two plain functions on the global machine state and reading the
 * result from the track number and the display text. The stored track counts from 0 and the
 * display from 1, so track 1 of 5 shows "2 / 5".
 */
#include "ui/track_navigation.h"

#include <gtest/gtest.h>

#include "machine/machine_state.h"
#include "support/recording_host.h"

namespace brimtone {
namespace {

struct StepCase {
  const char* name;
  void (*step)();
  int totalSongs;
  int currentTrack;
  int expectedTrack;
  const char* expectedDisplay;
};

TEST(TrackNavigation, StepsWithinTheTracksWithoutWrapping) {
  const StepCase cases[] = {
      {"previous", &PreviousTrack, 5, 2, 1, "2 / 5"},
      {"previous at the first track", &PreviousTrack, 5, 0, 0, "1 / 5"},
      {"next", &NextTrack, 5, 2, 3, "4 / 5"},
      {"next at the last track", &NextTrack, 5, 4, 4, "5 / 5"},
      {"next at the last of 255", &NextTrack, 255, 254, 254, "255 / 255"},
      {"previous at the last of 255", &PreviousTrack, 255, 254, 253, "254 / 255"},
      // A starting track above the count: >> goes to the last track, << counts down.
      {"next from above the count", &NextTrack, 5, 9, 4, "5 / 5"},
      {"previous from above the count", &PreviousTrack, 5, 9, 8, "9 / 5"},
      {"single track", &NextTrack, 1, 0, 0, "1 / 1"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case starts with an empty history, so the one expected text means one
    // display update, even where the track stays the same.
    test::RecordingHost host;
    machine.loaded = true;
    machine.header.totalSongs = static_cast<uint8_t>(c.totalSongs);
    machine.currentTrack.store(static_cast<uint8_t>(c.currentTrack));
    c.step();
    EXPECT_EQ(machine.currentTrack.load(), c.expectedTrack);
    EXPECT_EQ(host.textHistory(control::kTrackDisplay),
              std::vector<std::string>{c.expectedDisplay});
  }
  // The machine state outlives this test.
  machine.loaded = false;
}

TEST(TrackNavigation, DoesNothingWithoutALoadedFile) {
  test::RecordingHost host;
  machine.loaded = false;
  // Track 2 of 5 could move either way. Both steps together would end at 2 again, so it is the
  // empty display history that shows neither ran.
  machine.header.totalSongs = 5;
  machine.currentTrack.store(2);
  PreviousTrack();
  NextTrack();
  EXPECT_EQ(machine.currentTrack.load(), 2);
  EXPECT_TRUE(host.textHistory(control::kTrackDisplay).empty());
  EXPECT_TRUE(host.messages().empty());
}

}  // namespace
}  // namespace brimtone
