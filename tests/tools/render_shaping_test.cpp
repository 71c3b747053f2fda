// brimtone-render --fade and --stop-on-silence: the engine's bytes stay as
// they are up to the fade, which ends at 0, and silence ends a track at the
// frame where it has lasted long enough.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::PcmSamples;
using test::PlayerBytes;
using test::RunRender;
using test::ToolRun;

constexpr int kRate = 44100;
constexpr int kMostFrameSamples = 735;  // 733 or 734, one more with DMC stalls

TEST(RenderShapingTest, FadeLeavesTheBytesBeforeItAndEndsAtZero) {
  const std::string demo = test::DemoPath("demo.nsf");
  const std::vector<int16_t> plain = PcmSamples(PlayerBytes(demo, -1, 121));
  ASSERT_GT(plain.size(), 2u * kRate);
  struct Case {
    const char* seconds;
    size_t tail;  // faded samples
  };
  const Case cases[] = {{"1", kRate}, {"0.5", kRate / 2}, {"60", plain.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const ToolRun run = RunRender({demo, "--frames", "121", "--fade", c.seconds, "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int16_t> faded = PcmSamples(run.out);
    ASSERT_EQ(faded.size(), plain.size());
    const size_t start = plain.size() - c.tail;
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + static_cast<long>(start), faded.begin()));
    const auto steps = static_cast<int64_t>(c.tail) - 1;
    size_t wrong = 0;
    for (size_t i = 0; i < c.tail; ++i) {
      const int64_t expected = plain[start + i] * (steps - static_cast<int64_t>(i)) / steps;
      wrong += faded[start + i] != expected;
    }
    EXPECT_EQ(wrong, 0u) << "samples off the line from full level to 0";
    EXPECT_EQ(faded.back(), 0);
    EXPECT_EQ(faded[start], plain[start]);
  }
}

TEST(RenderShapingTest, StopOnSilenceEndsWhereTheLevelHasHeldLongEnough) {
  const std::string file = test::FixturePath("falls_silent.nsf");
  const ToolRun unfiltered = RunRender({file, "--frames", "400", "-o", "-", "--filter", "none"});
  ASSERT_EQ(unfiltered.status, 0) << unfiltered.err;
  const std::vector<int16_t> mix = PcmSamples(unfiltered.out);
  // The level holds from within frame 100, where PLAY turns the voices off;
  // silence is looked for in the mix before the filter, whose output only
  // decays there.
  size_t quiet = mix.size() - 1;
  while (quiet > 0 && mix[quiet - 1] == mix.back()) --quiet;
  ASSERT_GE(quiet, 100u * 733);
  ASSERT_LE(quiet, 101u * 734);
  struct Case {
    std::vector<std::string> args;
    size_t held;  // samples of held level that end the track
    size_t fade;
  };
  const Case cases[] = {
      {{"--stop-on-silence", "1"}, kRate, 0},
      {{"--stop-on-silence", "2.5"}, kRate * 5 / 2, 0},
      {{"--stop-on-silence", "2", "--fade", "1"}, 2 * kRate, kRate},
  };
  const std::vector<int16_t> filtered = PcmSamples(PlayerBytes(file, -1, 400));
  for (const Case& c : cases) {
    for (const bool filter : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.args) + (filter ? " filtered" : ""));
      std::vector<std::string> args = {file, "--frames", "400", "-o", "-"};
      if (!filter) args.insert(args.end(), {"--filter", "none"});
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ToolRun run = RunRender(args);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<int16_t> out = PcmSamples(run.out);
      // Whole frames, up to the one in which the held level reached its length.
      EXPECT_GE(out.size(), quiet + c.held);
      EXPECT_LT(out.size(), quiet + c.held + kMostFrameSamples);
      const std::vector<int16_t>& plain = filter ? filtered : mix;
      EXPECT_TRUE(std::equal(out.begin(), out.end() - static_cast<long>(c.fade), plain.begin()));
      if (c.fade > 0) {
        EXPECT_EQ(out.back(), 0);
      }
    }
  }
}

TEST(RenderShapingTest, SilenceBeforeTheFirstSoundAndNeverFallingSilentDoNotStop) {
  struct Case {
    std::string file;
    int frames;
  };
  const test::ScratchDir dir;
  // A file that sounds nothing at all (its output only glides to the DMC's
  // centre at the start), one that sounds only after 3 seconds of that, and
  // the demo, which never holds one level for a second.
  const std::string silent = test::NsfImage{{0x60}}.WriteTo(dir.File("silent.nsf"));
  const Case cases[] = {{silent, 200},
                        {test::FixturePath("sounds_late.nsf"), 300},
                        {test::DemoPath("demo.nsf"), 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun run = RunRender(
        {c.file, "--frames", std::to_string(c.frames), "--stop-on-silence", "1", "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == PlayerBytes(c.file, -1, c.frames));
  }
}

TEST(RenderShapingTest, LengthsOutOfRangeAreRefused) {
  const std::string demo = test::DemoPath("demo.nsf");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--fade", "-1"}, "--fade \"-1\" is not a length"},
      {{"--fade", "x"}, "--fade \"x\""},
      {{"--fade", ""}, "--fade \"\""},
      {{"--stop-on-silence", "0"}, "--stop-on-silence \"0\" is not a length above 0"},
      {{"--stop-on-silence", "inf"}, "--stop-on-silence \"inf\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {demo, "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace brimtone
