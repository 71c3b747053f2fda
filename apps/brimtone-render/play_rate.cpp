/*
 * Turns a header's PLAY timing into calls per second and CPU cycles per call, dividing callPeriod
 * by kCallTimeUnits first.
 */
#include "play_rate.h"

#include "player/play_timing.h"

namespace brimtone::render {

PlayRate PlayRateFor(const NsfHeader& header) {
  const PlayTiming timing = PlayTimingFor(header);
  const double period = static_cast<double>(timing.callPeriod) / kCallTimeUnits;
  return {timing.cpuClockHz / period, period, timing.oncePerFrame, timing.pal};
}

}  // namespace brimtone::render
