#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "player/wave_output.h"

namespace brimtone {

struct PlayerControl {
  std::atomic<uint8_t> stopRequested{0};
  std::atomic<uint8_t> restartRequested{0};
  std::atomic<bool> playThread{false};  // a play thread exists
};
extern PlayerControl playerControl;

// Makes the device each play thread opens; the program installs the real one,
// tests an in-memory one.
using WaveOutputFactory = std::function<std::unique_ptr<WaveOutput>()>;
void SetWaveOutputFactory(WaveOutputFactory factory);

void StartPlayback();
void StopPlayback();

}  // namespace brimtone
