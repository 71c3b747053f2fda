#pragma once

#include <cstdint>

#include "machine/machine_state.h"

namespace brimtone {

// One NTSC frame: the cycles the frame loop runs per buffer, and the time
// between PLAY calls at the usual rate.
inline constexpr uint32_t kFrameCycles = 29781;
// On PAL a buffer holds the same 16.64 ms of sound, the same 733.8 samples:
// 27665 cycles of the PAL clock. A PAL frame, 33247.5 cycles, would not fit.
inline constexpr uint32_t kPalBufferCycles = 27665;

// Call times are kept in these parts of a CPU cycle, so that a period of
// whole microseconds is a whole number of them on either clock
// (1789772.75 Hz is 7159091 / 4 Hz) and calls do not drift.
inline constexpr int64_t kCallTimeUnits = 4000000;

// Header play speeds (microseconds per PLAY call) in this range are taken as
// given, but for those within 1 % of the region's usual speed (16639 NTSC,
// 19997 PAL): those, 0 and any speed outside the range call PLAY once a
// frame of the region. The 16-bit field holds at most 65535.
inline constexpr uint32_t kMinPlaySpeed = 1000;
inline constexpr uint32_t kMaxPlaySpeed = 100000;

// The machine a file plays on and how often its PLAY routine is called.
struct PlayTiming {
  bool pal = false;
  float cpuClockHz = 1789772.75f;
  float frameStepCycles = 7457.5f;
  uint32_t bufferCycles = kFrameCycles;
  // From one PLAY call to the next, in kCallTimeUnits.
  int64_t callPeriod = int64_t{kFrameCycles} * kCallTimeUnits;
  // Once a frame of the region, the header's speed not taken as given.
  bool oncePerFrame = true;
};

// The region (IsPalOnly) and the play speed of the file's header.
PlayTiming PlayTimingFor(const NsfHeader& header);

}  // namespace brimtone
