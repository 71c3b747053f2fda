/*
 * Replaces the audio hardware: it finishes each buffer inside Queue and counts calls in a log
 * shared with ScopedFakeDevice, which installs a factory for these devices and clears it again in
 * its destructor.
 */
#include "fake_wave_output.h"

#include <thread>

#include "player/play_thread.h"

namespace brimtone::test {

bool FakeWaveOutput::Open() {
  ++log_.opens;
  return true;
}

bool FakeWaveOutput::Prepare(WaveBuffer& buffer) {
  buffer.prepared = true;
  return true;
}

void FakeWaveOutput::Queue(WaveBuffer& buffer) {
  ++log_.queued;
  // Played at once; the short pause keeps the play thread from spinning.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  buffer.done.store(true);
}

void FakeWaveOutput::Reset() { ++log_.resets; }

void FakeWaveOutput::Unprepare(WaveBuffer& buffer) { buffer.prepared = false; }

void FakeWaveOutput::Close() { ++log_.closes; }

ScopedFakeDevice::ScopedFakeDevice() : log_(std::make_shared<FakeDeviceLog>()) {
  // The device holds only a reference to the log, so the factory's own shared_ptr keeps the
  // counters alive while the factory exists.
  SetWaveOutputFactory([log = log_] { return std::make_unique<FakeWaveOutput>(*log); });
}

ScopedFakeDevice::~ScopedFakeDevice() { SetWaveOutputFactory(nullptr); }

}  // namespace brimtone::test
