#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "player/play_thread.h"
#include "player/wave_output.h"
#include "player/wave_output_queue.h"

namespace brimtone {

// An audio device that plays nothing, for tests and benchmarks. It records
// what it is given and hands buffers back when its owner says so. It
// outlives the play threads that use it; each one gets a MemoryWaveOutput
// over it from Factory(). Thread-safe.
class MemoryWaveDevice {
 public:
  enum class Event { kOpen, kPrepare, kQueue, kReset, kUnprepare, kClose };
  // kManual: queued buffers stay busy until Complete(); kImmediate: every
  // buffer is handed back done as it is queued.
  enum class Completion { kManual, kImmediate };

  // One queued buffer as the device saw it.
  struct Queued {
    std::vector<uint8_t> bytes;
    int resetsBefore;  // device resets since the opening, before this buffer
  };

  WaveOutputFactory Factory();

  void SetCompletion(Completion completion);
  // Off: only counts queued buffers and bytes, as a benchmark wants.
  void SetRecording(bool recording);
  void SetFailOpen(bool fail);
  // The Prepare call with this 0-based index in each opening fails; -1: none.
  void SetFailPrepareAt(int index);

  // Hands back the count oldest queued buffers; returns how many there were.
  int Complete(int count);
  // Waits until at least count buffers have been queued since the last
  // opening; false when the timeout passes first.
  bool WaitForQueued(size_t count, std::chrono::milliseconds timeout) const;

  std::vector<Queued> queued() const;  // since the last opening
  size_t queuedCount() const;          // since the last opening
  uint64_t queuedBytes() const;        // since the last opening
  int busyCount() const;               // queued and not yet handed back
  std::vector<Event> events() const;   // every call, all openings
  bool isOpen() const;

 private:
  friend class MemoryWaveOutput;
  bool Open();
  bool Prepare(WaveBuffer& buffer);
  void Queue(WaveBuffer& buffer);
  void Reset();
  void Unprepare(WaveBuffer& buffer);
  void Close();
  void Note(Event event);

  mutable std::mutex mutex_;
  mutable std::condition_variable queuedChanged_;
  WaveQueue busy_;
  Completion completion_ = Completion::kManual;
  bool recording_ = true;
  bool failOpen_ = false;
  int failPrepareAt_ = -1;
  bool open_ = false;
  int prepares_ = 0;
  int resets_ = 0;
  size_t queuedCount_ = 0;
  uint64_t queuedBytes_ = 0;
  std::vector<Queued> queued_;
  std::vector<Event> events_;
};

// The WaveOutput face of a MemoryWaveDevice.
class MemoryWaveOutput final : public WaveOutput {
 public:
  explicit MemoryWaveOutput(MemoryWaveDevice& device) : device_(device) {}
  bool Open() override { return device_.Open(); }
  bool Prepare(WaveBuffer& buffer) override { return device_.Prepare(buffer); }
  void Queue(WaveBuffer& buffer) override { device_.Queue(buffer); }
  void Reset() override { device_.Reset(); }
  void Unprepare(WaveBuffer& buffer) override { device_.Unprepare(buffer); }
  void Close() override { device_.Close(); }

 private:
  MemoryWaveDevice& device_;
};

}  // namespace brimtone
