#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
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

// Dialog thread. Starts the play thread for the loaded file, or asks the
// running one to restart the current track; reads the trace options first.
void StartPlayback();
// Dialog thread. Returns when no play thread is left, serving the host's
// pending requests while it waits.
void StopPlayback();

// Parses the first maxChars characters of a call-number field as an unsigned
// decimal number: leading blanks are skipped, anything after the digits is
// ignored. Returns false, leaving value alone, when no digit comes first or
// the number does not fit in 32 bits.
bool ParseCallNumber(std::string_view text, size_t maxChars, uint32_t& value);

// Reads the dialog's trace options into traceSettings. A range field that is
// no number (of its first numberChars characters) keeps the value last read.
void ReadTraceSettings(size_t numberChars);

}  // namespace brimtone
