#pragma once

#include <atomic>
#include <memory>

#include "player/wave_output.h"

namespace brimtone::test {

// What the fake devices of one test have seen.
struct FakeDeviceLog {
  std::atomic<int> opens{0};
  std::atomic<int> queued{0};
  std::atomic<int> resets{0};
  std::atomic<int> closes{0};
};

// An audio device that plays every queued buffer at once.
class FakeWaveOutput final : public WaveOutput {
 public:
  explicit FakeWaveOutput(FakeDeviceLog& log) : log_(log) {}
  bool Open() override;
  bool Prepare(WaveBuffer& buffer) override;
  void Queue(WaveBuffer& buffer) override;
  void Reset() override;
  void Unprepare(WaveBuffer& buffer) override;
  void Close() override;

 private:
  FakeDeviceLog& log_;
};

// Installs fake devices for the play threads of the caller's lifetime.
class ScopedFakeDevice {
 public:
  ScopedFakeDevice();
  ~ScopedFakeDevice();
  FakeDeviceLog& log() { return *log_; }

 private:
  std::shared_ptr<FakeDeviceLog> log_;
};

}  // namespace brimtone::test
