/*
 * Checks how sound buffers are consumed and given back to their owner, first on the queue alone
 * and then through the in-memory device. A buffer goes in with its bytes and length set, and its
 * done flag turns true once the queue or device has finished with it, so the tests read those
 * flags after each step. Every block holds bytes of its own, which makes a wrong order or a wrong
 * cut visible in the values. The tests start no thread: they drain, complete and reset by hand, so
 * each outcome is fixed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "player/memory_wave_output.h"
#include "player/wave_output_queue.h"

namespace brimtone {
namespace {

// Buffers with distinct contents: byte i of buffer b is 16 * (b + 1) + i.
struct TestBuffers {
  // Takes at most four lengths, one for each block. A length is stored as given, even above the
  // capacity, and the data pointers lead into this object, which must outlive the use of its
  // buffers.
  explicit TestBuffers(std::vector<int> lengths) {
    for (size_t b = 0; b < lengths.size(); ++b) {
      for (size_t i = 0; i < blocks[b].size(); ++i) {
        blocks[b][i] = static_cast<uint8_t>(16 * (b + 1) + i);
      }
      buffers[b].data = blocks[b].data();
      buffers[b].capacity = static_cast<int>(blocks[b].size());
      buffers[b].length = lengths[b];
      // The bare queue tests never call a device's Prepare, so the mark is set here.
      buffers[b].prepared = true;
    }
  }
  std::vector<bool> Done() const {
    std::vector<bool> done;
    for (const WaveBuffer& buffer : buffers) done.push_back(buffer.done.load());
    return done;
  }
  std::array<std::array<uint8_t, 8>, 4> blocks{};
  std::array<WaveBuffer, 4> buffers;
};

TEST(WaveQueue, DrainTakesBytesInQueueOrderAndHandsBackWhatItFinishes) {
  // Lengths 5, 0 (empty), 3 and 9 (beyond the capacity of 8: only 8 play).
  TestBuffers t({5, 0, 3, 9});
  WaveQueue queue;
  for (WaveBuffer& buffer : t.buffers) queue.Push(buffer);

  struct Step {
    int size;
    std::vector<uint8_t> bytes;
    std::vector<bool> done;
  };
  // The sizes run on from each other: 4 bytes leave one of the first buffer, so the next 2 are 20
  // and then 48, the first byte of the third.
  const std::vector<Step> steps = {
      {4, {16, 17, 18, 19}, {false, false, false, false}},
      // Finishing the first buffer also hands back the empty one behind it.
      {2, {20, 48}, {true, true, false, false}},
      {2, {49, 50}, {true, true, true, false}},
      {10, {64, 65, 66, 67, 68, 69, 70, 71}, {true, true, true, true}},
      {3, {}, {true, true, true, true}},
  };
  for (size_t s = 0; s < steps.size(); ++s) {
    std::vector<uint8_t> out(static_cast<size_t>(steps[s].size), 0xEE);
    const int copied = queue.Drain(out.data(), steps[s].size);
    out.resize(static_cast<size_t>(copied));
    EXPECT_EQ(out, steps[s].bytes) << "step " << s;
    EXPECT_EQ(t.Done(), steps[s].done) << "step " << s;
  }
  EXPECT_EQ(queue.size(), 0);
}

TEST(WaveQueue, CompleteOldestHandBackAllAndOverflow) {
  TestBuffers t({8, 8, 8, 8});
  WaveQueue queue;
  for (int b = 0; b < 3; ++b) queue.Push(t.buffers[b]);
  EXPECT_EQ(queue.CompleteOldest(2), 2);
  EXPECT_EQ(t.Done(), (std::vector<bool>{true, true, false, false}));
  queue.Push(t.buffers[3]);
  queue.HandBackAll();
  EXPECT_EQ(t.Done(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(queue.CompleteOldest(5), 0);

  // A full queue hands a further buffer straight back rather than dropping
  // it silently and leaving its owner waiting.
  std::vector<WaveBuffer> many(WaveQueue::kCapacity + 1);
  for (WaveBuffer& buffer : many) queue.Push(buffer);
  EXPECT_EQ(queue.size(), WaveQueue::kCapacity);
  EXPECT_TRUE(many.back().done.load());
  EXPECT_FALSE(many.front().done.load());
  // The buffers are destroyed before the queue, being declared after it, so it is emptied first.
  queue.HandBackAll();
}

TEST(MemoryWaveDevice, RecordsQueuedBytesAndHandsBuffersBackAsTold) {
  MemoryWaveDevice device;
  TestBuffers t({3, 2, 1, 0});
  std::unique_ptr<WaveOutput> output = device.Factory()();
  ASSERT_TRUE(output->Open());
  for (int b = 0; b < 3; ++b) {
    ASSERT_TRUE(output->Prepare(t.buffers[b]));
    output->Queue(t.buffers[b]);
  }
  EXPECT_EQ(device.busyCount(), 3);
  EXPECT_EQ(device.Complete(1), 1);
  EXPECT_EQ(t.Done(), (std::vector<bool>{true, false, false, false}));
  output->Reset();
  EXPECT_EQ(t.Done(), (std::vector<bool>{true, true, true, false}));

  device.SetCompletion(MemoryWaveDevice::Completion::kImmediate);
  // The flag is still true from the first round and would make the check below pass by itself.
  t.buffers[0].done = false;
  output->Queue(t.buffers[0]);
  EXPECT_TRUE(t.buffers[0].done.load());

  const std::vector<MemoryWaveDevice::Queued> queued = device.queued();
  // Buffer 0 was queued twice, hence four records and 3 + 2 + 1 + 3 = 9 bytes.
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(queued[0].bytes, (std::vector<uint8_t>{16, 17, 18}));
  EXPECT_EQ(queued[2].bytes, (std::vector<uint8_t>{48}));
  EXPECT_EQ(queued[2].resetsBefore, 0);
  EXPECT_EQ(queued[3].resetsBefore, 1);
  EXPECT_EQ(device.queuedBytes(), 9u);
  output->Close();
  EXPECT_FALSE(device.isOpen());
}

TEST(MemoryWaveDevice, FailsOpenAndPrepareOnRequest) {
  MemoryWaveDevice device;
  TestBuffers t({1, 1, 1, 1});
  device.SetFailOpen(true);
  EXPECT_FALSE(device.Factory()()->Open());
  device.SetFailOpen(false);
  // The index counts from zero: the first Prepare succeeds and the second fails.
  device.SetFailPrepareAt(1);
  std::unique_ptr<WaveOutput> output = device.Factory()();
  ASSERT_TRUE(output->Open());
  t.buffers[0].prepared = t.buffers[1].prepared = false;
  EXPECT_TRUE(output->Prepare(t.buffers[0]));
  EXPECT_FALSE(output->Prepare(t.buffers[1]));
  EXPECT_TRUE(t.buffers[0].prepared);
  EXPECT_FALSE(t.buffers[1].prepared);
  output->Close();
}

}  // namespace
}  // namespace brimtone
