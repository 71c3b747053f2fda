// brimtone-render --info --lengths, --loops and --loop-search: each track's
// loop as the search finds it, renders of the intro and N loops, and the
// audio of the render repeating from the loop point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "band_similarity.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::PcmSamples;
using test::PlayerBytes;
using test::RunRender;
using test::ToolRun;

constexpr double kClock = 1789772.7272727272;
constexpr int kFrame = 29781;
constexpr double kRate = 44100;

std::string LoopTracks() { return test::FixturePath("loop_tracks.nsf"); }

// Frames covering a length in cycles, as the renderer rounds them.
int FramesFor(double cycles) { return static_cast<int>(std::ceil(cycles / kFrame)); }

TEST(RenderLoopsTest, InfoLengthsReportsEachTrackAsTextAndAsJson) {
  const ToolRun text = RunRender({LoopTracks(), "--info", "--lengths", "--loop-search", "1"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The fixture's intro is INIT's frame and 30 calls, its loop 40 calls;
  // track 2's counter makes it 1280; track 4 falls silent in frame 21.
  for (const char* line : {"Track 1:        (no title), no time, intro 0.52 s, loop 0.67 s\n",
                           "Track 2:        (no title), no time, intro 0.52 s, loop 21.30 s\n",
                           "Track 3:        (no title), no time, no loop within 1 min\n",
                           "Track 4:        (no title), no time, ends at 0.35 s\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }

  const ToolRun json =
      RunRender({LoopTracks(), "--info", "--lengths", "--json", "--loop-search", "1"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << json.out;
  EXPECT_EQ(parsed["loopSearchMinutes"], 1);
  EXPECT_EQ(parsed["title"], "Loop tracks");
  EXPECT_EQ(parsed["tracks"], 4);
  const nlohmann::json& tracks = parsed["trackList"];
  ASSERT_TRUE(tracks.is_array());
  ASSERT_EQ(tracks.size(), 4u);
  struct Row {
    const char* length;
    double intro;  // seconds; < 0: null
    double loop;
  } const rows[] = {{"loops", 31.0 * kFrame / kClock, 40.0 * kFrame / kClock},
                    {"loops", 31.0 * kFrame / kClock, 1280.0 * kFrame / kClock},
                    {"no loop", -1, -1},
                    {"ends", 21.0 * kFrame / kClock, -1}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    const nlohmann::json& track = tracks[i];
    EXPECT_EQ(track["track"], i + 1);
    EXPECT_EQ(track["loopSearch"], rows[i].length);
    for (const auto& [key, value] :
         {std::pair{"introSeconds", rows[i].intro}, std::pair{"loopSeconds", rows[i].loop}}) {
      if (value < 0) {
        EXPECT_TRUE(track[key].is_null()) << key;
      } else {
        ASSERT_TRUE(track[key].is_number()) << key;
        EXPECT_NEAR(track[key].get<double>(), value, 2e-3) << key;
      }
    }
  }
}

TEST(RenderLoopsTest, LoopsRenderTheIntroTheLoopsAndTheFade) {
  // Intro 31 frames and 40-frame loops; the fade adds its seconds after them.
  struct Case {
    std::vector<std::string> args;
    int frames;
    double fade;
  };
  const Case cases[] = {
      {{"--loops", "2", "--fade", "5"}, FramesFor((31 + 80) * kFrame + 5 * kClock), 5},
      {{"--loops", "2"}, FramesFor((31 + 80) * kFrame + 5 * kClock), 5},  // the default fade
      {{"--loops", "3", "--fade", "0"}, 31 + 120, 0},
      {{"--loops", "1", "--fade", "1.5"}, FramesFor((31 + 40) * kFrame + 1.5 * kClock), 1.5},
      // -s and --frames go before --loops, with --fade inside them.
      {{"--loops", "2", "--frames", "90", "--fade", "1"}, 90, 1},
      {{"--loops", "2", "-s", "3"}, FramesFor(3 * kClock), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {LoopTracks(), "-t", "1", "-q", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunRender(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int16_t> plain = PcmSamples(PlayerBytes(LoopTracks(), 0, c.frames));
    const std::vector<int16_t> out = PcmSamples(run.out);
    ASSERT_EQ(out.size(), plain.size());
    const auto faded = static_cast<long>(std::lround(c.fade * kRate));
    EXPECT_TRUE(std::equal(out.begin(), out.end() - faded, plain.begin()));
    if (c.fade > 0) {
      EXPECT_EQ(out.back(), 0);
    }
  }
}

// --loops goes before a track's time from the file; without it the time
// plays.
TEST(RenderLoopsTest, LoopsGoBeforeTheFilesTime) {
  const test::ScratchDir dir;
  std::filesystem::copy_file(LoopTracks(), dir.File("loop_tracks.nsf"));
  const std::string list = dir.File("list.m3u");
  test::WriteFileBytes(list, "loop_tracks.nsf::NSF,1,Timed,0:03,,1\n");
  struct Case {
    std::vector<std::string> args;
    int frames;
  } const cases[] = {
      {{"--loops", "2", "--fade", "0"}, 31 + 80},
      {{}, FramesFor(4 * kClock)},  // its 3 s and its 1 s fade
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {list, "-q", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunRender(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PcmSamples(run.out).size(),
              PcmSamples(PlayerBytes(LoopTracks(), 0, c.frames)).size());
  }
}

TEST(RenderLoopsTest, AllWithLoopsTakesEachTracksOwnLength) {
  const test::ScratchDir dir;
  const ToolRun run = RunRender({LoopTracks(), "--all", "--loops", "1", "--fade", "0",
                                 "--loop-search", "1", "-q", "-o", dir.path});
  ASSERT_EQ(run.status, 0) << run.err;
  // Track 3 has no loop within the search and plays the default length.
  EXPECT_NE(run.err.find("track 3: no loop within 1 min; playing 150 s"), std::string::npos)
      << run.err;
  struct Row {
    const char* name;
    int frames;
  } const rows[] = {{"01 Loop tracks.wav", 31 + 40},
                    {"02 Loop tracks.wav", 31 + 1280},
                    {"03 Loop tracks.wav", FramesFor(150 * kClock)},
                    // Up to the frame in which it falls silent.
                    {"04 Loop tracks.wav", 22}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SF_INFO info;
    const std::string bytes = test::SoundFileBytes(dir.File(row.name), info);
    const int track = static_cast<int>(&row - rows);
    EXPECT_TRUE(bytes == PlayerBytes(LoopTracks(), track, row.frames));
  }
}

TEST(RenderLoopsTest, BadCountsAndSearchLimitsAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--loops", "0"},         {"--loops", "-1"},        {"--loops", "two"},
      {"--loops", "10001"},     {"--loop-search", "0"},   {"--loop-search", "-3"},
      {"--loop-search", "721"}, {"--loop-search", "ten"}, {"--lengths"},
  };
  for (const auto& extra : cases) {
    SCOPED_TRACE(testing::PrintToString(extra));
    std::vector<std::string> args = {LoopTracks(), "-o", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(test::kTool, 0), 0u) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

// The spectral similarity of loop 2 of a render against loop 1
// (bench/band_similarity.h: cosine of their semitone-band spectrograms,
// compared as they lie), for the mix and for each voice alone, unfiltered:
// the output filter's memory differs from one loop to the next. Short loops
// are taken several at a time, 10 s or more: a voice's timer runs on its
// own, and where short notes start on a different part of its wave from
// one loop to the next (a third of a wave later in each loop of
// nsf_init_y.nsf), the windows round the notes' edges differ, each set of
// loops alike.
struct LoopScores {
  double mix = 0;
  double leastVoice = 1;
  std::string leastVoiceName;
};

// The noise's shift register runs on its own, so its spectra differ from
// loop to loop; its rhythm and level do not: the cosine of the two loops'
// loudness over 1024-sample windows.
double EnvelopeSimilarity(std::span<const float> a, std::span<const float> b) {
  constexpr size_t kWindow = 1024;
  double dot = 0, normA = 0, normB = 0;
  for (size_t at = 0; at + kWindow <= a.size(); at += kWindow) {
    double energyA = 0, energyB = 0;
    for (size_t i = at; i < at + kWindow; ++i) {
      energyA += a[i] * a[i];
      energyB += b[i] * b[i];
    }
    dot += std::sqrt(energyA * energyB);
    normA += energyA;
    normB += energyB;
  }
  if (normA == 0 && normB == 0) return 1;
  return normA == 0 || normB == 0 ? 0 : dot / std::sqrt(normA * normB);
}

// Long loops are compared over their first 40 s.
constexpr double kLongestCompared = 40;

double Similarity(const std::string& path, double intro, double loop, bool noise) {
  const std::vector<int16_t> samples = PcmSamples(test::SoundFileBytes(path));
  const auto start = static_cast<size_t>(intro * kRate);
  const auto length = static_cast<size_t>(loop * kRate);
  const auto compared = std::min(length, static_cast<size_t>(kLongestCompared * kRate));
  if (samples.size() < start + length + compared) return 0;
  std::vector<float> first(compared), second(compared);
  for (size_t i = 0; i < compared; ++i) {
    first[i] = samples[start + i];
    second[i] = samples[start + length + i];
  }
  if (noise) return EnvelopeSimilarity(first, second);
  return bench::SpectralSimilarity(first, second, kRate, 0).score;
}

LoopScores ScoreLoops(const std::string& file, int track, double intro, double loop) {
  const int together = static_cast<int>(std::ceil(10.0 / loop));
  const test::ScratchDir dir;
  const ToolRun run = RunRender({file, "-t", std::to_string(track), "--loops",
                                 std::to_string(2 * together), "--fade", "0", "--stems", "--filter",
                                 "none", "--yes", "-q", "-o", dir.File("mix.wav")});
  EXPECT_EQ(run.status, 0) << run.err;
  LoopScores scores;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    const bool noise = name.find(".noise.") != std::string::npos;
    const double score = Similarity(entry.path().string(), intro, loop * together, noise);
    if (name == "mix.wav") {
      scores.mix = score;
    } else if (score < scores.leastVoice) {
      scores.leastVoice = score;
      scores.leastVoiceName = name;
    }
  }
  return scores;
}

// Every loop reported in the demos and the shared files (when present)
// sounds again in the loop after it, each voice alike. The mix scores a
// little lower where voices play the same pitches: their phases run on
// their own, so that they add up differently from one loop to the next.
TEST(RenderLoopsTest, EveryLoopFoundRepeatsInTheRender) {
  std::vector<std::string> files;
  for (const char* demo : {"demo.nsf", "fds_demo.nsf", "mmc5_demo.nsf", "n163_demo.nsf",
                           "s5b_demo.nsf", "vrc6_demo.nsf", "vrc7_demo.nsf"}) {
    files.push_back(test::DemoPath(demo));
  }
  files.push_back(LoopTracks());
  if (const std::string any = test::SharedNsfPath("MANIFEST.md"); !any.empty()) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(any).parent_path())) {
      if (entry.path().extension() == ".nsf") files.push_back(entry.path().string());
    }
  }
  int loops = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // Ten minutes find every loop of these files.
    const ToolRun info =
        RunRender({file, "--info", "--lengths", "--json", "--loop-search", "10", "--yes"});
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json parsed = nlohmann::json::parse(info.out, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << info.out;
    for (const nlohmann::json& track : parsed["trackList"]) {
      if (track["loopSearch"] != "loops") continue;
      SCOPED_TRACE(track.dump());
      ++loops;
      const LoopScores scores =
          ScoreLoops(file, track["track"].get<int>(), track["introSeconds"].get<double>(),
                     track["loopSeconds"].get<double>());
      EXPECT_GE(scores.leastVoice, 0.98) << scores.leastVoiceName;
      EXPECT_GE(scores.mix, 0.95);
    }
  }
  EXPECT_GE(loops, 10);
}

}  // namespace
}  // namespace brimtone
