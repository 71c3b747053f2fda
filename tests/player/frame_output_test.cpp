// The frames the player queues pass the output stage: the Famicom's
// high-pass by default, so that playback starts at 0 and stays centred,
// and a track that falls silent ends at exactly 0; other rates and stereo
// fill buffers sized for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

// The samples of the first frames of the file's starting track.
std::vector<int16_t> Frames(const std::string& path, const OutputSettings& output, int frames) {
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  FrameInitSound();
  LoadNsf();
  EXPECT_TRUE(machine.loaded);
  FrameSetOutput(output);
  FramePlaySetup();
  FrameSetOutput({});  // taken: later plays have the default
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameBufferBytes(output)));
  std::vector<int16_t> samples;
  for (int f = 0; f < frames; ++f) {
    FrameRun(buffer.data(), static_cast<int>(buffer.size()));
    const int bytes = FrameEnd();
    EXPECT_LT(bytes, static_cast<int>(buffer.size())) << "a frame filled its buffer";
    for (int i = 0; i + 1 < bytes; i += 2) {
      samples.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
  }
  return samples;
}

double Mean(const std::vector<int16_t>& samples) {
  return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}

TEST(FrameOutputTest, PlaybackStartsAtZeroAndStaysCentred) {
  const std::string demo = test::DemoPath("demo.nsf");
  EXPECT_EQ(FrameBufferBytes({}), kBufferBytes);
  // The engine's own mix sits at the DMC's level (from a fresh engine: the
  // DMC's state is kept from one play to the next).
  const std::vector<int16_t> unfiltered = Frames(demo, {OutputFilter::kNone}, 301);
  EXPECT_EQ(unfiltered.front(), -12096);
  EXPECT_LT(Mean(unfiltered), -10000);
  const std::vector<int16_t> filtered = Frames(demo, {}, 301);
  EXPECT_EQ(filtered.front(), 0);
  EXPECT_LT(std::abs(Mean(filtered)), 300);
}

TEST(FrameOutputTest, ATrackThatFallsSilentEndsAtExactlyZero) {
  for (const OutputFilter filter : {OutputFilter::kFamicom, OutputFilter::kNes}) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(filter) << " " << channels);
      const std::vector<int16_t> samples =
          Frames(test::FixturePath("falls_silent.nsf"), {filter, 48000, channels}, 400);
      // Frames at 48 kHz: 29781 cycles, some 798 frames of samples each.
      EXPECT_NEAR(static_cast<double>(samples.size()) / channels / 400, 798.7, 1.0);
      const std::vector<int16_t> last(samples.end() - 48000 * channels, samples.end());
      EXPECT_EQ(last, std::vector<int16_t>(last.size(), 0));
    }
  }
}

}  // namespace
}  // namespace brimtone
