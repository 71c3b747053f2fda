/*
 * Simulates an audio device: outputs made by the factory forward their calls to one shared device,
 * which handles them under a single mutex. Queue counts a buffer, copies its bytes while
 * recording, and either marks it done at once or holds it until it is completed, or until a reset
 * or close hands it back. Other threads may meanwhile change the settings, wait for buffers or
 * read the results, which are returned as copies.
 */
#include "player/memory_wave_output.h"

#include <algorithm>

namespace brimtone {

WaveOutputFactory MemoryWaveDevice::Factory() {
  return [this] { return std::make_unique<MemoryWaveOutput>(*this); };
}

void MemoryWaveDevice::SetCompletion(Completion completion) {
  std::lock_guard lock(mutex_);
  completion_ = completion;
}

void MemoryWaveDevice::SetRecording(bool recording) {
  std::lock_guard lock(mutex_);
  recording_ = recording;
}

void MemoryWaveDevice::SetFailOpen(bool fail) {
  std::lock_guard lock(mutex_);
  failOpen_ = fail;
}

void MemoryWaveDevice::SetFailPrepareAt(int index) {
  std::lock_guard lock(mutex_);
  failPrepareAt_ = index;
}

int MemoryWaveDevice::Complete(int count) {
  std::lock_guard lock(mutex_);
  return busy_.CompleteOldest(count);
}

bool MemoryWaveDevice::WaitForQueued(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The count is tested under the lock before waiting, so buffers queued earlier are not missed.
  return queuedChanged_.wait_for(lock, timeout, [&] { return queuedCount_ >= count; });
}

std::vector<MemoryWaveDevice::Queued> MemoryWaveDevice::queued() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

size_t MemoryWaveDevice::queuedCount() const {
  std::lock_guard lock(mutex_);
  return queuedCount_;
}

uint64_t MemoryWaveDevice::queuedBytes() const {
  std::lock_guard lock(mutex_);
  return queuedBytes_;
}

int MemoryWaveDevice::busyCount() const {
  std::lock_guard lock(mutex_);
  return busy_.size();
}

std::vector<MemoryWaveDevice::Event> MemoryWaveDevice::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool MemoryWaveDevice::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void MemoryWaveDevice::Note(Event event) {
  if (recording_ || event != Event::kQueue) events_.push_back(event);
}

bool MemoryWaveDevice::Open() {
  std::lock_guard lock(mutex_);
  Note(Event::kOpen);
  // A refused opening is still noted as an event but leaves the earlier counts and queued records
  // intact.
  if (failOpen_ || open_) return false;
  open_ = true;
  prepares_ = 0;
  resets_ = 0;
  queuedCount_ = 0;
  queuedBytes_ = 0;
  queued_.clear();
  return true;
}

bool MemoryWaveDevice::Prepare(WaveBuffer& buffer) {
  std::lock_guard lock(mutex_);
  Note(Event::kPrepare);
  // The index advances even for a rejected buffer; 0 fails the opening's first call and -1 matches
  // none.
  if (prepares_++ == failPrepareAt_ || buffer.data == nullptr || buffer.capacity <= 0) {
    return false;
  }
  buffer.prepared = true;
  return true;
}

void MemoryWaveDevice::Queue(WaveBuffer& buffer) {
  {
    std::lock_guard lock(mutex_);
    Note(Event::kQueue);
    // The clamp keeps the copy inside the buffer; an unprepared one still counts as queued, with 0
    // bytes.
    const int length = buffer.prepared ? std::clamp(buffer.length, 0, buffer.capacity) : 0;
    ++queuedCount_;
    queuedBytes_ += static_cast<uint64_t>(length);
    if (recording_) queued_.push_back({{buffer.data, buffer.data + length}, resets_});
    if (!buffer.prepared || completion_ == Completion::kImmediate) {
      // This release pairs with the acquire load in FirstFreeBuffer, after which the play thread
      // may refill the buffer.
      buffer.done.store(true, std::memory_order_release);
    } else {
      busy_.Push(buffer);
    }
  }
  queuedChanged_.notify_all();
}

void MemoryWaveDevice::Reset() {
  std::lock_guard lock(mutex_);
  Note(Event::kReset);
  ++resets_;
  busy_.HandBackAll();
}

void MemoryWaveDevice::Unprepare(WaveBuffer& buffer) {
  std::lock_guard lock(mutex_);
  Note(Event::kUnprepare);
  buffer.prepared = false;
}

void MemoryWaveDevice::Close() {
  std::lock_guard lock(mutex_);
  Note(Event::kClose);
  busy_.HandBackAll();
  // The queued records stay readable until the next successful Open.
  open_ = false;
}

}  // namespace brimtone
