#pragma once

#include <SDL2/SDL.h>

#include <memory>

#include "player/wave_output.h"
#include "player/wave_output_queue.h"

namespace brimtone {

// The system's default audio output through SDL2: 16-bit signed
// little-endian mono PCM at 44100 Hz. SDL's audio thread pulls the queued
// buffers in queue order and marks each one done once it has taken all of
// it; with nothing queued it plays silence. The queue is shared with that
// thread under SDL's device lock.
class SdlWaveOutput final : public WaveOutput {
 public:
  SdlWaveOutput() = default;
  ~SdlWaveOutput() override;
  SdlWaveOutput(const SdlWaveOutput&) = delete;
  SdlWaveOutput& operator=(const SdlWaveOutput&) = delete;

  bool Open() override;
  bool Prepare(WaveBuffer& buffer) override;
  void Queue(WaveBuffer& buffer) override;
  void Reset() override;
  void Unprepare(WaveBuffer& buffer) override;
  void Close() override;

 private:
  static void Callback(void* self, Uint8* stream, int size);
  void Fill(Uint8* stream, int size);

  SDL_AudioDeviceID device_ = 0;
  Uint8 silence_ = 0;
  WaveQueue queue_;  // under the device lock
};

std::unique_ptr<WaveOutput> MakeSdlWaveOutput();

}  // namespace brimtone
