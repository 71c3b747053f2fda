// brimtone-render's mix controls: solo, mute, stereo pans, the sample rate,
// the gain, and that the files play without clipping at the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::PcmSamples;
using test::RunRender;
using test::SoundFileBytes;
using test::ToolRun;

std::vector<int16_t> Rendered(const std::vector<std::string>& args) {
  const ToolRun run = RunRender(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return PcmSamples(run.out);
}

// The output stage follows the mix without changing its balance: in a file
// that never writes or plays the DMC, the triangle and the noise keep the
// loudness of the unfiltered mix (the DMC's level attenuates them only once
// the program sets it).
TEST(RenderMixTest, TheFilterKeepsTheTriangleAndNoiseAtTheMixsLoudness) {
  const std::string file = test::FixturePath("three_tracks.nsf");
  const auto acRms = [](const std::vector<int16_t>& samples) {
    // From the second second on, past the high-pass's settling.
    const size_t from = 44100;
    double mean = 0;
    for (size_t i = from; i < samples.size(); ++i) mean += samples[i];
    mean /= static_cast<double>(samples.size() - from);
    double power = 0;
    for (size_t i = from; i < samples.size(); ++i)
      power += (samples[i] - mean) * (samples[i] - mean);
    return std::sqrt(power / static_cast<double>(samples.size() - from));
  };
  for (const char* track : {"2", "3"}) {
    SCOPED_TRACE(track);
    const double none =
        acRms(Rendered({file, "-t", track, "-s", "3", "-o", "-", "-q", "--filter", "none"}));
    const double famicom = acRms(Rendered({file, "-t", track, "-s", "3", "-o", "-", "-q"}));
    ASSERT_GT(none, 100);
    EXPECT_NEAR(famicom / none, 1.0, 0.05);  // the high-pass takes a little of the lowest notes
  }
}

TEST(RenderMixTest, SoloIsTheVoicesStemAndMuteTakesItOut) {
  const test::ScratchDir dir;
  const std::string demo = test::DemoPath("demo.nsf");
  const std::string out = dir.File("song.wav");
  ASSERT_EQ(RunRender({demo, "--stems", "-s", "3", "-o", out, "-q"}).status, 0);
  const std::vector<int16_t> mix = PcmSamples(SoundFileBytes(out));
  // The voices the demo's first seconds play.
  for (const char* voice : {"square2", "triangle", "noise", "dmc"}) {
    SCOPED_TRACE(voice);
    const std::vector<int16_t> stem =
        PcmSamples(SoundFileBytes(dir.File(std::string("song.") + voice + ".wav")));
    EXPECT_TRUE(Rendered({demo, "-s", "3", "-o", "-", "-q", "--solo", voice}) == stem);
    // The rest and the voice add up to the mix within the rounding of each.
    const std::vector<int16_t> rest = Rendered({demo, "-s", "3", "-o", "-", "-q", "--mute", voice});
    ASSERT_EQ(rest.size(), mix.size());
    int worst = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
      worst = std::max(worst, std::abs(rest[i] + stem[i] - mix[i]));
    }
    EXPECT_LE(worst, 3);
  }
  // A chip's name stands for all its voices.
  const std::vector<int16_t> none = Rendered({demo, "-s", "1", "-o", "-", "-q", "--mute", "2a03"});
  EXPECT_GT(none.size(), 44000u);
  EXPECT_EQ(none, std::vector<int16_t>(none.size(), 0));
}

TEST(RenderMixTest, StereoSidesDifferByThePansChosen) {
  const std::string file = test::FixturePath("sounds_late.nsf");
  const struct Case {
    const char* pan;
    double rightOverLeft;  // the engine's pan in 127ths of the side's gain
  } cases[] = {{"square1=-50", 63.0 / 127}, {"square1=100", 127.0 / 0.5}, {"square1=0", 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    const std::vector<int16_t> frames =
        Rendered({file, "-s", "5", "-o", "-", "-q", "--stereo", "--pan", c.pan});
    double left = 0, right = 0;
    for (size_t i = 4 * 44100 * 2; i + 1 < frames.size(); i += 2) {
      left += std::abs(frames[i]);
      right += std::abs(frames[i + 1]);
    }
    if (c.rightOverLeft > 100) {
      EXPECT_EQ(left, 0);
      EXPECT_GT(right, 0);
    } else {
      EXPECT_NEAR(right / left, c.rightOverLeft, 0.01);
    }
  }
}

// The square's frequency from its rising zero crossings, interpolated.
double Frequency(const std::vector<int16_t>& samples, size_t from, int rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      const double at = static_cast<double>(i - 1) +
                        -samples[i - 1] / static_cast<double>(samples[i] - samples[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return (crossings - 1) * rate / (last - first);
}

TEST(RenderMixTest, EveryRateHoldsTheSquaresPitch) {
  const std::string file = test::FixturePath("sounds_late.nsf");
  // Period $180: the CPU clock over 16 x 385.
  const double expected = 1789772.75 / (16 * 385);
  for (const int rate : {8000, 44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    const std::vector<int16_t> samples =
        Rendered({file, "-s", "12", "-o", "-", "-q", "--rate", std::to_string(rate)});
    EXPECT_NEAR(static_cast<double>(samples.size()) / rate, 12.0, 0.02);
    const double cents = 1200 * std::log2(Frequency(samples, 4u * rate, rate) / expected);
    EXPECT_LT(std::abs(cents), 1.0);
  }
}

TEST(RenderMixTest, GainScalesTheMix) {
  const std::string file = test::FixturePath("sounds_late.nsf");
  const std::vector<int16_t> plain = Rendered({file, "-s", "5", "-o", "-", "-q"});
  for (const std::vector<std::string>& gain : {std::vector<std::string>{"--gain=-6.0206"},
                                               {"--gain", "square1=-6.0206"},
                                               {"--gain", "2a03=-6.0206"}}) {
    SCOPED_TRACE(gain.back());
    std::vector<std::string> args = {file, "-s", "5", "-o", "-", "-q"};
    args.insert(args.end(), gain.begin(), gain.end());
    const std::vector<int16_t> half = Rendered(args);
    ASSERT_EQ(half.size(), plain.size());
    int worst = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      worst = std::max(worst, std::abs(2 * half[i] - plain[i]));
    }
    EXPECT_LE(worst, 3);
  }
  // A voice raised is the others lowered, and the mix raised to match.
  const std::vector<int16_t> raised =
      Rendered({file, "-s", "5", "-o", "-", "-q", "--gain", "square1=6.0206", "--gain=-6.0206"});
  int worst = 0;
  for (size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::abs(raised[i] - plain[i]));
  EXPECT_LE(worst, 2);
}

TEST(RenderMixTest, BadValuesAreNamed) {
  const std::string demo = test::DemoPath("demo.nsf");
  const struct Case {
    std::vector<std::string> args;
    const char* named;  // what the error must quote
  } cases[] = {
      {{"--filter", "famicon"}, "\"famicon\""},  {{"--gain", "21"}, "\"21\""},
      {{"--gain=-40.5"}, "\"-40.5\""},           {{"--gain", "bass=3"}, "\"bass\""},
      {{"--gain", "square1=x"}, "\"x\""},        {{"--mute", "square1,sqaure2"}, "\"sqaure2\""},
      {{"--solo", "vrc8"}, "\"vrc8\""},          {{"--stereo", "--pan", "dmc=101"}, "\"101\""},
      {{"--stereo", "--pan", "dmc"}, "\"dmc\""}, {{"--rate", "7999"}, "\"7999\""},
      {{"--rate", "192001"}, "\"192001\""},      {{"--rate", "44.1k"}, "\"44.1k\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> args = {demo, "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

// At the defaults the music keeps within 16 bits. Two demo tracks exceed it
// at the console's levels, and so does the 5B demo, whose three channels at
// the chip's level swing past the range: their counts are pinned so that a
// change shows.
TEST(RenderMixTest, TheFilesDoNotClipAtTheDefaults) {
  std::vector<std::pair<std::string, int>> tracks;
  for (const char* demo : {"fds_demo.nsf", "mmc5_demo.nsf", "n163_demo.nsf", "s5b_demo.nsf",
                           "vrc6_demo.nsf", "vrc7_demo.nsf"}) {
    tracks.emplace_back(test::DemoPath(demo), 1);
  }
  for (const int track : {1, 2, 3}) tracks.emplace_back(test::DemoPath("demo.nsf"), track);
  for (const char* shared :
       {"bhop_saw_vol_test.nsf", "dac_square.nsf", "dac_tnd0.nsf", "dac_tnd1.nsf", "dac_tnd2.nsf",
        "dac_tnd3.nsf", "db_5b.nsf", "db_apu.nsf", "db_fds.nsf", "db_mmc5.nsf", "db_n163.nsf",
        "db_vrc6.nsf", "db_vrc7.nsf", "nsf2_saw_song.nsf", "nsf_init_y.nsf", "pently_demo.nsf",
        "pently_music.nsf", "test_n163_longwave.nsf", "tri_silence.nsf"}) {
    if (const std::string path = test::SharedNsfPath(shared); !path.empty()) {
      tracks.emplace_back(path, 1);
    }
  }
  const std::map<int, int> demoClipped = {{1, 5}, {2, 0}, {3, 3}};
  const int s5bDemoClipped = 11712;
  for (const auto& [file, track] : tracks) {
    SCOPED_TRACE(file + " " + std::to_string(track));
    const std::vector<int16_t> samples =
        Rendered({file, "-t", std::to_string(track), "-s", "60", "-o", "-", "-q", "--yes"});
    ASSERT_FALSE(samples.empty());
    int clipped = 0;
    for (const int16_t sample : samples) clipped += sample == 32767 || sample == -32768;
    const bool demo = file == test::DemoPath("demo.nsf");
    const bool s5bDemo = file == test::DemoPath("s5b_demo.nsf");
    EXPECT_EQ(clipped, demo ? demoClipped.at(track) : s5bDemo ? s5bDemoClipped : 0);
  }
}

}  // namespace
}  // namespace brimtone
