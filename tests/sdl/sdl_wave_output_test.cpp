#include "player/sdl/sdl_wave_output.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "player/play_thread_fixture.h"
#include "sdl_disk_driver.h"

namespace brimtone {
namespace {

using test::FirstSound;
using test::ReadBytes;
using test::UseSdlDiskDriver;

constexpr int kCapacity = 1570;

// Four prepared buffers with the given lengths and non-zero contents that
// differ from buffer to buffer.
struct Buffers {
  Buffers(WaveOutput& device, std::array<int, 4> lengths) {
    for (size_t b = 0; b < 4; ++b) {
      for (size_t i = 0; i < kCapacity; ++i) {
        blocks[b][i] = static_cast<uint8_t>(1 + (b * 37 + i) % 250);
      }
      buffers[b].data = blocks[b].data();
      buffers[b].capacity = kCapacity;
      buffers[b].length = lengths[b];
      EXPECT_TRUE(device.Prepare(buffers[b]));
    }
  }
  // What the device should play for them, in order.
  std::vector<uint8_t> Stream() const {
    std::vector<uint8_t> stream;
    for (size_t b = 0; b < 4; ++b) {
      stream.insert(stream.end(), blocks[b].begin(), blocks[b].begin() + buffers[b].length);
    }
    return stream;
  }
  bool AllDone() const {
    for (const WaveBuffer& buffer : buffers) {
      if (!buffer.done.load()) return false;
    }
    return true;
  }
  std::array<std::array<uint8_t, kCapacity>, 4> blocks{};
  std::array<WaveBuffer, 4> buffers;
};

bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000 && !condition(); ++i) SDL_Delay(1);
  return condition();
}

TEST(SdlWaveOutput, PlaysQueuedBuffersInQueueOrderThenSilence) {
  const test::ScratchDir dir;
  const std::string file = dir.File("out.raw");
  UseSdlDiskDriver(file, 1);
  SdlWaveOutput device;
  ASSERT_TRUE(device.Open());
  // Lengths that end inside the device's callback blocks, and an empty one.
  Buffers t(device, {kCapacity, 700, 0, 1301});
  for (WaveBuffer& buffer : t.buffers) device.Queue(buffer);
  ASSERT_TRUE(Eventually([&] { return t.AllDone(); }));
  device.Close();

  const std::vector<uint8_t> written = ReadBytes(file);
  const std::vector<uint8_t> stream = t.Stream();
  const size_t start = FirstSound(written);
  ASSERT_GE(written.size(), start + stream.size());
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), written.begin() + start));
  EXPECT_EQ(FirstSound({written.begin() + start + stream.size(), written.end()}),
            written.size() - start - stream.size())
      << "only silence follows the last buffer";
}

TEST(SdlWaveOutput, ResetStopsAtOnceAndHandsEveryBufferBack) {
  const test::ScratchDir dir;
  const std::string file = dir.File("out.raw");
  UseSdlDiskDriver(file, 50);  // 1024 bytes per 50 ms: the queue lasts 300 ms
  SdlWaveOutput device;
  ASSERT_TRUE(device.Open());
  Buffers t(device, {kCapacity, kCapacity, kCapacity, kCapacity});
  for (WaveBuffer& buffer : t.buffers) device.Queue(buffer);
  // Reset while the second buffer is playing.
  ASSERT_TRUE(Eventually([&] { return t.buffers[0].done.load(); }));
  EXPECT_FALSE(t.buffers[3].done.load());
  device.Reset();
  EXPECT_TRUE(t.AllDone());
  device.Close();

  // What was played before the reset is a start of the stream, not all of it.
  const std::vector<uint8_t> written = ReadBytes(file);
  const std::vector<uint8_t> stream = t.Stream();
  // The stream has no zero byte: silence before and after it is trimmed.
  const size_t start = FirstSound(written);
  size_t end = written.size();
  while (end > start && written[end - 1] == 0) --end;
  const size_t played = end - start;
  ASSERT_GE(played, static_cast<size_t>(kCapacity));
  ASSERT_LT(played, stream.size());
  EXPECT_TRUE(std::equal(written.begin() + start, written.begin() + end, stream.begin()));
}

TEST(SdlWaveOutput, OpenFailsWithoutAnAudioDriverAndWorksAgainAfter) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlWaveOutput device;
  EXPECT_FALSE(device.Open());
  WaveBuffer buffer;
  uint8_t block[4] = {1, 2, 3, 4};
  buffer.data = block;
  buffer.capacity = 4;
  EXPECT_FALSE(device.Prepare(buffer));
  device.Close();

  const test::ScratchDir dir;
  UseSdlDiskDriver(dir.File("out.raw"), 1);
  EXPECT_TRUE(device.Open());
  EXPECT_FALSE(device.Open()) << "a second opening of the same device";
  device.Close();
}

}  // namespace
}  // namespace brimtone
