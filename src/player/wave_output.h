#pragma once

#include <atomic>
#include <cstdint>

namespace brimtone {

// One buffer descriptor of the audio device.
struct WaveBuffer {
  uint8_t* data = nullptr;
  int capacity = 0;
  int length = 0;                 // bytes to play
  std::atomic<bool> done{false};  // the device has finished with it (or never had it)
  bool prepared = false;
};

// The operations the play thread needs of an audio output device: 16-bit mono
// PCM at 44100 Hz, buffers played in queue order, completion seen only through
// each buffer's done flag.
class WaveOutput {
 public:
  virtual ~WaveOutput() = default;
  virtual bool Open() = 0;
  virtual bool Prepare(WaveBuffer& buffer) = 0;
  virtual void Queue(WaveBuffer& buffer) = 0;
  // Stops at once and marks every queued buffer done.
  virtual void Reset() = 0;
  virtual void Unprepare(WaveBuffer& buffer) = 0;
  virtual void Close() = 0;
};

}  // namespace brimtone
