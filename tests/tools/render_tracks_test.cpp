// brimtone-render --all and --stems: every file is what a render of it alone
// gives, and the voices add up to the mix.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::PcmSamples;
using test::PlayerBytes;
using test::RunRender;
using test::SoundFileBytes;
using test::ToolRun;

// Names only, in a set, so that the order of iteration does not matter. A folder counts as an
// entry too, which the tests below use to see that nothing but an output folder was made.
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(RenderTracksTest, AllWritesEveryTrackAsItsOwnRenderWouldIntoAFolder) {
  const test::ScratchDir dir;
  struct Case {
    std::string file;
    std::vector<std::string> names;
  };
  // Two tracks and no title, so the files' names are just the track numbers.
  const std::string untitled = test::NsfImage{{0x60}, 0x8000, 0x8000, 2}.WriteTo(dir.File("u.nsf"));
  const Case cases[] = {
      {test::FixturePath("three_tracks.nsf"),
       {"01 Three_Tracks_ A_B.flac", "02 Three_Tracks_ A_B.flac", "03 Three_Tracks_ A_B.flac"}},
      {untitled, {"01.flac", "02.flac"}},
      // DMC, sweeps and envelopes that a track leaves behind for the next.
      {test::DemoPath("demo.nsf"),
       {"01 Brimtone Demo.flac", "02 Brimtone Demo.flac", "03 Brimtone Demo.flac"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = dir.File("tracks/inner");  // created with its parent
    const ToolRun run =
        RunRender({c.file, "--all", "--format", "flac", "--frames", "90", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(out), std::set<std::string>(c.names.begin(), c.names.end()));
    for (size_t t = 0; t < c.names.size(); ++t) {
      // The tool counts tracks from 1 and PlayerBytes from 0, hence t + 1 here and t below.
      const std::string alone =
          RunRender({c.file, "-t", std::to_string(t + 1), "--frames", "90", "-o", "-"}).out;
      EXPECT_TRUE(SoundFileBytes(out + "/" + c.names[t]) == alone) << c.names[t];
      // Ties the single render to the player as well. Without it, a fault shared by both ways of
      // rendering would go unnoticed.
      EXPECT_TRUE(alone == PlayerBytes(c.file, static_cast<int>(t), 90));
    }
    // The next case must create the folder and its parent again, and its list of names must not
    // include these files.
    std::filesystem::remove_all(dir.File("tracks"));
  }
}

TEST(RenderTracksTest, AllTracesEveryTracksCallsIntoTheOneLog) {
  const test::ScratchDir dir;
  const std::string file = test::FixturePath("three_tracks.nsf");
  // Only the player's log starts with an old line; the tool's does not exist yet. The two can
  // match only if the first player run drops that line and the runs for tracks 1 and 2 add to what
  // is there.
  test::WriteFileBytes(dir.File("player.log"), "earlier\r\n");
  for (int track = 0; track < 3; ++track) {
    PlayerBytes(file, track, 4, dir.File("player.log"), 1, 2, track == 0);
  }
  // With --stems each track is rendered for its voices too, yet the log must equal that of three
  // plain runs: the stems add no calls to it.
  const ToolRun run =
      RunRender({file, "--all", "--stems", "--frames", "4", "-o", dir.File("out"), "--trace",
                 dir.File("tool.log"), "--trace-from", "1", "--trace-to", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = test::ReadFileBytes(dir.File("tool.log"));
  EXPECT_TRUE(log == test::ReadFileBytes(dir.File("player.log"))) << "the logs differ";
  // Two empty logs would also be equal, so this checks that something was written.
  EXPECT_NE(log.find("track"), std::string::npos);
}

TEST(RenderTracksTest, AllWithoutOutIsAFolderNamedAfterTheFile) {
  const test::ScratchDir dir;
  // No -o is given, so the name has to come from the file: three_tracks.nsf gives three_tracks in
  // the folder where the tool runs.
  const ToolRun run =
      RunRender({test::FixturePath("three_tracks.nsf"), "--all", "--frames", "2"}, {dir.path, ""});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn(dir.File("three_tracks")).size(), 3u);
}

// Each stem mutes all other voices through the engine's channel settings.
// The mix adds the voices' averages and truncates once where the DMC's level
// attenuates the triangle and noise: trunc(g*(t+n)). The triangle and noise
// stems keep that attenuation and truncate each on its own, trunc(g*t) and
// trunc(g*n), which differ from it by at most 1; every other voice is added
// unchanged in both. So the stems add up to the mix within 1 per sample,
// clipped as the mix is, and exactly while the gain is 1 (a file without
// DMC output). Through a filter each stem has its own copy and is rounded
// on its own: within one more per stem. A voice that never sounds has no
// file, so the files there are must still add up.
TEST(RenderTracksTest, StemsAddUpToTheMixWithinItsRounding) {
  const test::ScratchDir dir;
  // Each chip's voices, the 2A03's first.
  using Chips = std::vector<std::vector<std::string>>;
  struct Case {
    std::string file;
    Chips chips;
    int bound;
  };
  const std::vector<std::string> apu = {"square1", "square2", "triangle", "noise", "dmc"};
  const std::vector<std::string> vrc6 = {"vrc6_pulse1", "vrc6_pulse2", "vrc6_saw"};
  const std::vector<std::string> vrc7 = {"vrc7_1", "vrc7_2", "vrc7_3",
                                         "vrc7_4", "vrc7_5", "vrc7_6"};
  const std::vector<std::string> fds = {"fds"};
  const std::vector<std::string> mmc5 = {"mmc5_square1", "mmc5_square2", "mmc5_pcm"};
  const std::vector<std::string> n163 = {"n163_1", "n163_2", "n163_3", "n163_4",
                                         "n163_5", "n163_6", "n163_7", "n163_8"};
  const std::vector<std::string> s5b = {"s5b_a", "s5b_b", "s5b_c"};
  const Case cases[] = {
      {test::DemoPath("demo.nsf"), {apu}, 1},
      {test::DemoPath("vrc6_demo.nsf"), {apu, vrc6}, 0},
      {test::DemoPath("mmc5_demo.nsf"), {apu, mmc5}, 0},
      {test::DemoPath("vrc7_demo.nsf"), {apu, vrc7}, 0},
      {test::DemoPath("fds_demo.nsf"), {apu, fds}, 0},
      {test::DemoPath("s5b_demo.nsf"), {apu, s5b}, 0},
      {test::DemoPath("n163_demo.nsf"), {apu, n163}, 0},
      // Every chip at once, in the order of the header's bits.
      {test::FixturePath("all_chips.nsf"), {apu, vrc6, vrc7, fds, mmc5, n163, s5b}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> voices;
    for (const std::vector<std::string>& chip : c.chips) {
      voices.insert(voices.end(), chip.begin(), chip.end());
    }
    for (const char* filter : {"none", "famicom", "nes"}) {
      SCOPED_TRACE(c.file + " " + filter);
      const std::string out = dir.File("song.wav");
      const ToolRun run = RunRender({c.file, "--stems", "-s", "4", "-o", out, "--filter", filter});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::set<std::string> files = FilesIn(dir.path);
      EXPECT_EQ(files.count("song.wav"), 1u);
      size_t stems = 0;
      for (const std::string& voice : voices) stems += files.count("song." + voice + ".wav");
      EXPECT_EQ(files.size(), 1u + stems) << "a file for no voice";
      // Without the filter the DMC holds its level from the start: a voice.
      if (std::string(filter) == "none") {
        EXPECT_EQ(files.count("song.dmc.wav"), 1u);
      }

      const std::string mixBytes = SoundFileBytes(out);
      if (std::string(filter) == "famicom") {
        EXPECT_TRUE(mixBytes == PlayerBytes(c.file, -1, 241)) << "the mix is not the plain render";
      }
      const std::vector<int16_t> mix = PcmSamples(mixBytes);
      std::vector<int> sum(mix.size(), 0);
      std::vector<int> heard(voices.size(), 0);  // samples where the voice is not silent
      for (size_t v = 0; v < voices.size(); ++v) {
        const std::string path = dir.File("song." + voices[v] + ".wav");
        if (!std::filesystem::exists(path)) continue;
        const std::vector<int16_t> stem = PcmSamples(SoundFileBytes(path));
        ASSERT_EQ(stem.size(), mix.size()) << voices[v];
        for (size_t i = 0; i < stem.size(); ++i) {
          sum[i] += stem[i];
          heard[v] += stem[i] != stem[0];
        }
      }
      // Where the sum leaves the 16-bit range the mix holds at its end.
      int worst = 0;
      for (size_t i = 0; i < mix.size(); ++i) {
        worst = std::max(worst, std::abs(std::clamp(sum[i], -32768, 32767) - mix[i]));
      }
      EXPECT_LE(worst, std::string(filter) == "none" ? c.bound : c.bound + stems);
      // The stems are not all silence: the files play at least square 1 and
      // one voice of each expansion chip.
      EXPECT_GT(heard[0], 0);
      size_t first = 0;
      for (const std::vector<std::string>& chip : c.chips) {
        const auto begin = heard.begin() + static_cast<long>(first);
        EXPECT_GT(*std::max_element(begin, begin + static_cast<long>(chip.size())), 0) << chip[0];
        first += chip.size();
      }
      for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        std::filesystem::remove(entry.path());
      }
    }
  }
}

TEST(RenderTracksTest, StemsWithAllNameEachTracksVoices) {
  const test::ScratchDir dir;
  const ToolRun run = RunRender(
      {test::FixturePath("three_tracks.nsf"), "--all", "--stems", "--frames", "3", "-o", dir.path});
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the voices each track sounds: square 1 plays for the few cycles
  // before INIT silences it on tracks 2 and 3, and no track uses the DMC.
  const std::string name = " Three_Tracks_ A_B.";
  std::set<std::string> expected;
  for (const char* track : {"01", "02", "03"}) {
    expected.insert(track + name + "wav");
    expected.insert(track + name + "square1.wav");
  }
  expected.insert("02" + name + "triangle.wav");
  expected.insert("03" + name + "noise.wav");
  EXPECT_EQ(FilesIn(dir.path), expected);
}

TEST(RenderTracksTest, ProgressNamesTheFileAndShowsTheWholeJob) {
  const test::ScratchDir dir;
  // Progress is looked for on a terminal, which the helper may be unable to provide; the test is
  // then skipped, not failed.
  const auto shown = test::RunRenderOnTerminal({test::FixturePath("three_tracks.nsf"), "--all",
                                                "--stems", "--frames", "100", "-o", dir.path});
  if (!shown) GTEST_SKIP() << "no terminal available";
  // With three tracks, finishing the first puts the whole job at 33%, and the last at 100%. Seeing
  // noise under track 3 shows that the stems are named as well.
  for (const char* part :
       {"track 1/3 [", "track 3/3 noise [", "100%  all  33%", "100%  all 100%"}) {
    EXPECT_NE(shown->find(part), std::string::npos) << part << " not in\n" << *shown;
  }
}

// Eighteen files, one line: redrawn in place from the first to the last and
// completed once, never wider than the terminal leaves room for, whose
// width comes from the terminal, else from COLUMNS, else is 80.
TEST(RenderTracksTest, TheJobsProgressIsOneLineFittedToTheTerminal) {
  struct Case {
    unsigned short columns;
    std::string variable;
    size_t width;  // of every line drawn
    std::string last;
  };
  const Case cases[] = {
      {80, "", 79, "track 3/3 dmc [########################################] 100%  all 100%"},
      {120, "40", 119, "track 3/3 dmc [########################################] 100%  all 100%"},
      {40, "", 39, "track 3/3 dmc 100%  all 100%"},
      {20, "", 19, "trac 100%  all 100%"},
      {0, "30", 29, "track 3/3 dmc 100%  all 100%"},
      {0, "", 79, "track 3/3 dmc [########################################] 100%  all 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, COLUMNS=" + c.variable);
    const test::ScratchDir dir;
    const auto shown = test::RunRenderOnTerminal({test::FixturePath("three_tracks.nsf"), "--all",
                                                  "--stems", "--frames", "100", "-o", dir.path},
                                                 c.columns, c.variable);
    if (!shown) GTEST_SKIP() << "no terminal available";
    EXPECT_EQ(std::count(shown->begin(), shown->end(), '\n'), 1) << *shown;
    std::vector<std::string> lines;
    std::string line;
    for (const char ch : *shown) {
      if (ch != '\r' && ch != '\n') {
        line += ch;
      } else if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
    }
    ASSERT_FALSE(lines.empty());
    for (const std::string& drawn : lines) EXPECT_EQ(drawn.size(), c.width) << drawn;
    EXPECT_EQ(lines.back().substr(0, c.last.size()), c.last);
    EXPECT_EQ(lines.back().find_first_not_of(' ', c.last.size()), std::string::npos);
  }
}

TEST(RenderTracksTest, AnInterruptedJobLeavesOnlyWholeFilesAndEndsByTheSignal) {
  const test::ScratchDir dir;
  const std::string out = dir.File("out");
  // Twelve hours per track, so not even the first file can be complete when the signal comes.
  const int pid =
      test::StartRender({test::DemoPath("demo.nsf"), "--all", "--stems", "-s", "43200", "-o", out,
                         "--trace", dir.File("t.log"), "--trace-to", "4000000000"});
  ASSERT_GT(pid, 0);
  // The first track's file begun and growing in its child.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool rendering = false;
  while (!rendering && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    // The folder may not exist yet in the first rounds. With the error code the iterator is then
    // simply at its end, where the other overload would throw.
    for (const auto& entry : std::filesystem::directory_iterator(out, error)) {
      rendering = rendering || entry.file_size() > 100000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Goes on even if this fails, so that the job is still stopped and waited for.
  EXPECT_TRUE(rendering);
  kill(pid, SIGTERM);  // the job, not its child: it passes the signal on
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The job itself must end by the signal, not merely report that its child did.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  // No track was finished, so there is no whole file to keep and the folder has to be empty.
  EXPECT_EQ(FilesIn(out), std::set<std::string>{});
  // The log is gone too: t.log was traced from the start but never completed. The folder made for
  // the tracks stays.
  EXPECT_EQ(FilesIn(dir.path), std::set<std::string>{"out"});
}

TEST(RenderTracksTest, SeveralFilesNeedANameAndAFolderThatCanBeMade) {
  const test::ScratchDir dir;
  const std::string file = test::FixturePath("three_tracks.nsf");
  // A file under the name that the last case asks for as a folder, so the folder cannot be made.
  test::WriteFileBytes(dir.File("plain"), "a file, not a folder");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 1 is for arguments that do not go together or are unknown, and 3 for an output that
  // cannot be made.
  const Case cases[] = {
      {{"--all", "-o", "-"}, 1, "--all writes several files: OUT must be a name, not -"},
      {{"--stems", "-o", "-"}, 1, "--stems writes several files"},
      {{"--format", "flac"}, 1, "--format requires --all"},
      {{"--all", "-t", "2"}, 1, "--track excludes --all"},
      {{"--all", "--format", "mp3"}, 1, "mp3"},
      {{"--all", "-o", dir.File("plain")}, 3, "cannot create the folder " + dir.File("plain")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {file, "--frames", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Run inside the scratch folder, so that the cases without -o would leave their files where
    // the last check looks.
    const ToolRun run = RunRender(args, {dir.path, ""});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // None of the cases may have written anything, and the file in the folder's place must still be
  // there.
  EXPECT_EQ(FilesIn(dir.path), std::set<std::string>{"plain"});
}

}  // namespace
}  // namespace brimtone
