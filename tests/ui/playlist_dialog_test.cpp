// A file with a playlist in the dialog: << and >> step through its entries,
// a timed track goes on to the next, and a dropped .m3u loads as a file does.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "dialog_fixture.h"
#include "drop_events.h"
#include "machine/file_info.h"
#include "machine/host.h"
#include "machine/machine_state.h"
#include "nsf_image.h"
#include "player/memory_wave_output.h"
#include "player/play_thread.h"
#include "support/nsfe_image.h"

namespace brimtone {
namespace {

using test::Chunk;
using test::Concat;
using test::Text;

// Ceiling for each wait, reached only when a condition never comes true; qWaitFor returns as soon
// as its condition holds.
constexpr int kWaitMs = 5000;

// Three tracks played as 3, 1, 2; track 1 is a sound effect; each lasts
// 50 ms without a fade.
std::string PlaylistNsfe() {
  // The plst and psfx chunks count tracks from zero: {2, 0, 1} is tracks 3, 1, 2 and {0} is track
  // 1. The names and times go by track, not by playlist position, so "Composer" belongs to Gamma,
  // which plays first.
  const test::Bytes bytes =
      test::Nsfe({Chunk("INFO", test::Info(0x8000, 0x8000, 0x8000, 0, 0, 3, 0)),
                  Chunk("tlbl", Concat({Text("Alpha"), Text("Beta"), Text("Gamma")})),
                  Chunk("taut", Concat({Text(""), Text(""), Text("Composer")})),
                  Chunk("time", test::Le32s({50, 50, 50})), Chunk("fade", test::Le32s({0, 0, 0})),
                  Chunk("plst", {2, 0, 1}), Chunk("psfx", {0}), Chunk("DATA", {0x60})});
  // Copied by range because the image holds zero bytes, at which a C-string copy would end.
  return std::string(bytes.begin(), bytes.end());
}

class PlaylistDialog : public test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    device_.SetCompletion(MemoryWaveDevice::Completion::kImmediate);
    SetWaveOutputFactory(device_.Factory());
  }
  // The factory comes from device_, so it is taken out here, before the fixture and device_ with
  // it are destroyed. The base class is torn down first, while the factory is still in place.
  void TearDown() override {
    DialogTest::TearDown();
    SetWaveOutputFactory(nullptr);
  }
  std::string tip(int id) const { return dialog_->control(id)->toolTip().toStdString(); }

  MemoryWaveDevice device_;
};

TEST_F(PlaylistDialog, StepsThroughThePlaylistAndCountsItsPositions) {
  OpenDialog();
  prompter_.NextNsfChoice(test::WriteBytes(dir_ + "/list.nsfe", PlaylistNsfe()));
  click(control::kLoad);
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(text(control::kTrackDisplay), "1 / 3");
  // The display shows the position in the playlist, currentTrack the zero-based track: position 1
  // holds track index 2.
  EXPECT_EQ(machine.currentTrack.load(), 2);
  // The 50 ms length shows as 0:00, since the tooltip counts whole seconds.
  EXPECT_EQ(tip(control::kTrackDisplay),
            "Track 3: Gamma\nby Composer\nLength 0:00, then a 0:00 fade");
  const struct {
    int button;
    std::string display;
    int track;
  } steps[] = {
      {control::kNext, "2 / 3", 0},     {control::kNext, "3 / 3", 1},
      {control::kNext, "3 / 3", 1},     {control::kPrevious, "2 / 3", 0},
      {control::kPrevious, "1 / 3", 2}, {control::kPrevious, "1 / 3", 2},
  };
  // Stepping does not wrap: the third Next stays on "3 / 3" and the last Previous on "1 / 3". Next
  // also lands on track index 0, though it is a sound effect; only timed playback passes over it.
  for (const auto& step : steps) {
    click(step.button);
    EXPECT_EQ(text(control::kTrackDisplay), step.display);
    EXPECT_EQ(machine.currentTrack.load(), step.track);
  }
  // From position 1 this goes to position 2, track index 0. Alpha has an empty author, so its
  // tooltip has no "by" line.
  click(control::kNext);
  EXPECT_EQ(tip(control::kTrackDisplay), "Track 1: Alpha\nLength 0:00, then a 0:00 fade")
      << "the tooltip follows the track";
}

TEST_F(PlaylistDialog, ATimedTrackGoesOnToTheNextEntryAndStopsAfterTheLast) {
  OpenDialog();
  prompter_.NextNsfChoice(test::WriteBytes(dir_ + "/list.nsfe", PlaylistNsfe()));
  click(control::kLoad);
  click(control::kPlay);
  // Position 2 is a sound effect: the first track goes on to position 3.
  EXPECT_TRUE(QTest::qWaitFor([&] { return text(control::kTrackDisplay) == "3 / 3"; }, kWaitMs));
  // Position 3 holds track index 1, so index 0 at position 2 was passed over.
  EXPECT_EQ(machine.currentTrack.load(), 1);
  // qWaitFor handles events between its checks, so the dialog keeps working while the test waits.
  EXPECT_TRUE(QTest::qWaitFor([&] { return text(control::kStatus) == "Stopped"; }, kWaitMs));
  EXPECT_FALSE(playerControl.playThread.load());
  EXPECT_EQ(text(control::kTrackDisplay), "3 / 3");
}

bool DropFile(QWidget* target, const std::string& path) {
  return test::Drop(target, test::Urls({test::FileUrl(path)}));
}

TEST_F(PlaylistDialog, ADroppedPlaylistPlaysTheEntriesOfItsFirstFile) {
  MainDialog& dialog = OpenDialog();
  test::WriteNsf(dir_, "Game.nsf", {.totalSongs = 4, .title = "Game"});
  test::WriteNsf(dir_, "other.nsf", {});
  // The first entry says "game.nsf" but the file on disk is "Game.nsf", so the name must be
  // matched without regard to case. The decimal 3 counts from one and gives track index 2; the
  // hexadecimal $00 counts from zero and gives index 0.
  const std::string list = test::WriteBytes(dir_ + "/game.m3u",
                                            "game.nsf::NSF,3,Third,0:01\n"
                                            "other.nsf::NSF,1,Elsewhere\n"
                                            "Game.nsf::NSF,$00,,0:02\n");
  ASSERT_TRUE(DropFile(&dialog, list));
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(text(control::kCurrentFile), list);
  // Two entries remain of three, because the one for other.nsf is left out.
  EXPECT_EQ(text(control::kTrackDisplay), "1 / 2");
  EXPECT_EQ(machine.currentTrack.load(), 2);
  EXPECT_EQ(prompter_.messageTexts(),
            std::vector<std::string>{"Note:\nThe playlist names 2 files; Brimtone plays the "
                                     "entries of the first: \n" +
                                     dir_ + "/Game.nsf"});
  // Neither entry gives a fade, so the tooltip shows 8 seconds.
  EXPECT_EQ(tip(control::kTrackDisplay), "Game\nTrack 3: Third\nLength 0:01, then a 0:08 fade");
  click(control::kNext);
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 2");
  EXPECT_EQ(machine.currentTrack.load(), 0);
  EXPECT_EQ(tip(control::kTrackDisplay), "Game\nTrack 1\nLength 0:02, then a 0:08 fade")
      << "an untitled track is named by its number";

  // A playlist naming no file that can be opened loads nothing.
  prompter_.ClearMessages();
  const std::string broken = test::WriteBytes(dir_ + "/broken.m3u", "missing.nsf::NSF,1\n");
  // The drop itself is still accepted; the failure shows in the message and in the state checked
  // below.
  EXPECT_TRUE(DropFile(&dialog, broken));
  // The file loaded by the first drop is given up too, not kept.
  EXPECT_FALSE(machine.loaded);
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
  ASSERT_EQ(prompter_.messageTexts().size(), 1u);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(prompter_.messageTexts()[0].rfind("Error:\nUnable to open file:", 0), 0u);
}

}  // namespace
}  // namespace brimtone
