#pragma once

#include <atomic>
#include <cstdint>

#include "machine/loader.h"

namespace brimtone {

constexpr uint32_t kFrameCycles = 29781;
constexpr int kBufferBytes = 1570;

// The trace options; written by the dialog thread at Play, read by the play
// thread at each new routine call.
struct TraceSettings {
  std::atomic<uint8_t> traceEnabled{0};
  std::atomic<uint8_t> traceOverwrite{1};
  std::atomic<uint32_t> traceFrom{0};
  std::atomic<uint32_t> traceTo{0};
  char logPath[kPathCapacity]{};
};
extern TraceSettings traceSettings;

// The frame loop shared by the play thread and the headless tools. One frame:
//   FrameRun(buffer, capacity);   // next call, trace window, CpuRun(29781),
//                                 // the frame's sound rendered into buffer
//   int bytes = FrameEnd();       // the next frame's start, bytes to queue
// The play thread checks its stop flag between the two.

// Shown when the trace log cannot be opened; playback goes on without it.
inline constexpr const char* kLogOpenFailureMessage = "Unable to open log file for writing";

// The player's sound output options, set once when the program starts.
void FrameInitSound();

// Play start: clocks, format, SoundReset, ResetTrack and the counters.
void FramePlaySetup();
// Restart of the current track (the device reset is the caller's).
void FrameRestartTrack();
void FrameRun(uint8_t* buffer, int capacity);
int FrameEnd();
// Closes the trace log if it is open.
void FrameCloseTrace();

}  // namespace brimtone
