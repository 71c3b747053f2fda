/*
 * Turns a file header into its play timing: the region picks a row of constants and the speed
 * field to read, and that speed either sets the call period or gives way to the region's frame
 * period.
 */
#include "player/play_timing.h"

namespace brimtone {
namespace {

struct Region {
  float cpuClockHz;
  int64_t unitsPerMicrosecond;  // kCallTimeUnits: four times the clock in Hz
  float frameStepCycles;
  uint32_t bufferCycles;
  uint32_t usualSpeed;  // microseconds
  int64_t framePeriod;  // kCallTimeUnits
};

constexpr Region kNtsc{1789772.75f,  7159091, 7457.5f,
                       kFrameCycles, 16639,   int64_t{kFrameCycles} * kCallTimeUnits};
// The PAL frame of 33247.5 cycles, 50.007 Hz.
constexpr Region kPal{1662607.0f,       4 * 1662607, 8313.5f,
                      kPalBufferCycles, 19997,       66495 * kCallTimeUnits / 2};

// Whole-number test with the bound included: for 16639, a difference of 166 gives 16600 and counts
// as near, while 167 gives 16700 and does not.
bool NearTheUsualSpeed(uint32_t speed, uint32_t usual) {
  const uint32_t off = speed > usual ? speed - usual : usual - speed;
  return 100 * off <= usual;
}

}  // namespace

PlayTiming PlayTimingFor(const NsfHeader& header) {
  const bool pal = IsPalOnly(header);
  const Region& region = pal ? kPal : kNtsc;
  const uint32_t speed = Le16(pal ? header.palSpeed : header.ntscSpeed);
  PlayTiming timing;
  timing.pal = pal;
  timing.cpuClockHz = region.cpuClockHz;
  timing.frameStepCycles = region.frameStepCycles;
  timing.bufferCycles = region.bufferCycles;
  const bool asGiven = speed >= kMinPlaySpeed && speed <= kMaxPlaySpeed &&
                       !NearTheUsualSpeed(speed, region.usualSpeed);
  // The product needs 64 bits: 10000 microseconds on NTSC make 71590910000 units.
  timing.callPeriod = asGiven ? int64_t{speed} * region.unitsPerMicrosecond : region.framePeriod;
  timing.oncePerFrame = !asGiven;
  return timing;
}

}  // namespace brimtone
