/*
 * Keeps pointers to buffers it does not own in a ring; a queued buffer leaves through PopFront,
 * which sets done and rewinds the offset Drain keeps between calls.
 */
#include "player/wave_output_queue.h"

#include <algorithm>
#include <cstring>

namespace brimtone {

void WaveQueue::Push(WaveBuffer& buffer) {
  if (count_ == kCapacity) {
    buffer.done.store(true, std::memory_order_release);
    return;
  }
  // Wraps past the end: head_ 62 with 3 queued gives slot 1.
  ring_[(head_ + count_) % kCapacity] = &buffer;
  ++count_;
}

void WaveQueue::PopFront() {
  // The release store publishes that the device has stopped reading the block.
  ring_[head_]->done.store(true, std::memory_order_release);
  ring_[head_] = nullptr;
  head_ = (head_ + 1) % kCapacity;
  --count_;
  frontOffset_ = 0;
}

int WaveQueue::Drain(uint8_t* out, int size) {
  int copied = 0;
  while (count_ > 0) {
    const WaveBuffer& front = *ring_[head_];
    // A length beyond capacity is cut to it; a negative one counts as empty.
    const int left = std::clamp(front.length, 0, front.capacity) - frontOffset_;
    if (left <= 0) {
      PopFront();
      continue;
    }
    // Tested after finished buffers are popped, so one whose last byte fills out is handed back in
    // this call.
    if (copied == size) break;
    const int take = std::min(left, size - copied);
    std::memcpy(out + copied, front.data + frontOffset_, static_cast<size_t>(take));
    copied += take;
    frontOffset_ += take;
  }
  return copied;
}

int WaveQueue::CompleteOldest(int count) {
  int completed = 0;
  while (completed < count && count_ > 0) {
    PopFront();
    ++completed;
  }
  return completed;
}

void WaveQueue::HandBackAll() {
  while (count_ > 0) PopFront();
}

}  // namespace brimtone
