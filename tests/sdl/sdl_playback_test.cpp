#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "player/play_thread_fixture.h"
#include "player/sdl/sdl_wave_output.h"
#include "sdl_disk_driver.h"

namespace brimtone {
namespace {

using test::PlayThreadTest;
using SdlPlaybackTest = PlayThreadTest;

TEST_F(SdlPlaybackTest, PlaysThroughSdlWhatTheFrameLoopRenders) {
  BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP();
  // 2.5 seconds of sound: more than the device can take in 1.5 seconds.
  std::vector<uint8_t> rendered;
  for (const auto& frame : RenderDirect(machine.currentTrack, 150)) {
    rendered.insert(rendered.end(), frame.begin(), frame.end());
  }
  const test::ScratchDir dir;
  const std::string file = dir.File("out.raw");
  test::UseSdlDiskDriver(file);  // real-time pace, as a sound card
  SetWaveOutputFactory(MakeSdlWaveOutput);

  StartPlayback();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  StopPlayback();
  EXPECT_TRUE(host().messages().empty());

  const std::vector<uint8_t> written = test::ReadBytes(file);
  // The device plays silence until the first buffer arrives; the render may
  // itself begin with silence. Align the two on their first sound.
  const size_t fileStart = test::FirstSound(written);
  const size_t renderStart = test::FirstSound(rendered);
  if (renderStart == rendered.size()) GTEST_SKIP() << "the sound engine renders nothing yet";
  ASSERT_GE(fileStart, renderStart);
  const size_t offset = fileStart - renderStart;
  // Silence also follows the stop, until the device is closed.
  size_t end = written.size();
  while (end > fileStart && written[end - 1] == 0) --end;
  const size_t played = end - offset;
  ASSERT_GE(played, 44100u) << "less than a quarter second reached the device";
  ASSERT_LE(played, rendered.size());
  EXPECT_TRUE(std::equal(written.begin() + static_cast<long>(offset),
                         written.begin() + static_cast<long>(end), rendered.begin()));
}

}  // namespace
}  // namespace brimtone
