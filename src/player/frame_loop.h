#pragma once

#include <atomic>
#include <cstdint>

#include "machine/loader.h"
#include "player/output_stage.h"
#include "player/play_timing.h"

namespace brimtone {

constexpr int kBufferBytes = 1570;

// The trace options; written by the dialog thread at Play, read by the play
// thread at each new routine call.
struct TraceSettings {
  std::atomic<uint8_t> traceEnabled{0};
  std::atomic<uint8_t> traceOverwrite{1};
  std::atomic<uint32_t> traceFrom{0};
  std::atomic<uint32_t> traceTo{0};
  char logPath[kPathBufferBytes]{};
};
extern TraceSettings traceSettings;

// The frame loop shared by the play thread and the headless tools. One frame
// is one buffer, 29781 CPU cycles (27665 on PAL):
//   FrameRun(buffer, capacity);   // the CPU through the frame, each routine
//                                 // call started when due, the frame's
//                                 // sound rendered into buffer
//   int bytes = FrameEnd();       // the next frame's start, bytes to queue
// The play thread checks its stop flag between the two.
//
// INIT is call 0, at the track's start; PLAY calls are due once a frame, or
// every header play speed where that is taken (play_timing.h), counted
// from INIT's start and carried across frames. A call starts at the first
// cycle it is due while the CPU is back in the driver stub; a routine that
// has not returned lets the calls due meanwhile pass. With the usual speed
// PLAY is due at each frame's start, so it starts there or, after a
// routine that ran into the frame, at the next frame's start.

// Shown when the trace log cannot be opened; playback goes on without it.
inline constexpr const char* kLogOpenFailureMessage = "Unable to open log file for writing";
// Shown once when a write to the open log fails: the log is closed and
// playback goes on without it.
inline constexpr const char* kLogWriteFailureMessage = "Unable to write to log file";

// The player's sound output options, set once when the program starts.
void FrameInitSound();

// The format of the frames and the stage they pass through after the
// engine's mix. The dialog keeps the defaults; the renderer may choose.
struct OutputSettings {
  OutputFilter filter = OutputFilter::kFamicom;
  int sampleRate = 44100;
  int channels = 1;
  int32_t gain = kUnityGain;
};
// Taken at the next FramePlaySetup.
void FrameSetOutput(const OutputSettings& settings);
const OutputSettings& FrameOutput();
// A frame's buffer for the output settings: room for the frame's samples
// and the slack the 1570 bytes of 44.1 kHz mono have.
int FrameBufferBytes(const OutputSettings& settings);

// The last frame's mix before the output stage, one value per sample frame
// (the mean of the sides in stereo), clipped to 16 bits.
int FrameMixBeforeStage(int16_t* out, int capacity, const uint8_t* buffer, int bytes);

// Play start: the file's timing, clocks, format, SoundReset, ResetTrack
// and the counters.
void FramePlaySetup();
// The timing of the file in play, from FramePlaySetup.
const PlayTiming& FramePlayTiming();
// Restart of the current track (the device reset is the caller's).
void FrameRestartTrack();
void FrameRun(uint8_t* buffer, int capacity);
int FrameEnd();
// Called as each PLAY call starts, from the driver stub or by NMI, with the
// registers the call starts with; none in the player.
void FrameSetPlayWatch(void (*watch)());
// Closes the trace log if it is open; a failed close is reported as a failed
// write.
void FrameCloseTrace();

}  // namespace brimtone
