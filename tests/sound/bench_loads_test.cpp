// The render benchmark's tracker-shaped loads: each voice that a load drives
// sounds on its own, so that the benchmark measures every voice's work.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "sound/n163/n163_chip.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6_voices.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

constexpr int kFrames = 600;  // ten seconds

// The share of frames in which the output moves with `channel` alone mixed.
double SoundingShare(const std::string& path, int channel) {
  test::RecordingHost host;
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  vrc6Voices = {};
  n163Chip = {};
  FrameInitSound();
  LoadNsf();
  if (!machine.loaded) return -1;
  FramePlaySetup();
  for (int c = 0; c < kMixChannelCount; ++c) sound.ChannelEnable[c] = c == channel;
  SoundRebuildTables(-1);
  std::vector<uint8_t> buffer(kBufferBytes);
  int sounding = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    FrameRun(buffer.data(), kBufferBytes);
    const int bytes = FrameEnd();
    bool moves = false;
    for (int i = 2; i + 1 < bytes && !moves; i += 2) {
      moves = buffer[i] != buffer[0] || buffer[i + 1] != buffer[1];
    }
    sounding += moves ? 1 : 0;
  }
  return static_cast<double>(sounding) / kFrames;
}

TEST(BenchLoads, EveryVoiceSounds) {
  constexpr int n163 = kChN163First;
  const struct Case {
    const char* file;
    std::vector<int> channels;
    // The DMC's drum hits are short, but one load keeps it playing.
    double dmcShare = 0.2;
  } cases[] = {
      {"tracker_2a03.nsf", {kChSquare1, kChSquare2, kChTriangle, kChNoise, kChDmc}},
      {"tracker_vrc6.nsf", {kChVrc6Pulse1, kChVrc6Pulse2, kChVrc6Saw, kChSquare1}},
      {"tracker_mmc5.nsf", {kChMmc5Square1, kChMmc5Square2, kChSquare1, kChTriangle}},
      {"tracker_n163_4.nsf", {n163 + 4, n163 + 5, n163 + 6, n163 + 7, kChSquare1}},
      {"tracker_fds.nsf", {kChFds, kChSquare1, kChSquare2}},
      {"tracker_n163_8.nsf",
       {n163, n163 + 1, n163 + 2, n163 + 3, n163 + 4, n163 + 5, n163 + 6, n163 + 7, kChSquare1}},
      {"tracker_drums.nsf", {kChSquare1, kChSquare2, kChTriangle, kChNoise, kChDmc}, 0.9},
      {"n163_long_waves.nsf",
       {n163, n163 + 1, n163 + 2, n163 + 3, n163 + 4, n163 + 5, n163 + 6, n163 + 7}},
  };
  for (const Case& c : cases) {
    for (int channel : c.channels) {
      SCOPED_TRACE(std::string(c.file) + " channel " + std::to_string(channel));
      const double share = SoundingShare(test::BenchLoadPath(c.file), channel);
      ASSERT_GE(share, 0) << "load refused";
      // Every tone sounds most of the time.
      EXPECT_GT(share, channel == kChDmc ? c.dmcShare : 0.6);
    }
  }
}

}  // namespace
}  // namespace brimtone
