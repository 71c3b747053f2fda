#include "play_rate.h"

#include "player/play_timing.h"

namespace brimtone::render {

PlayRate PlayRateFor(const NsfHeader& header) {
  const PlayTiming timing = PlayTimingFor(header);
  // A header without play speeds is called once a frame.
  NsfHeader unset = header;
  unset.ntscSpeed[0] = unset.ntscSpeed[1] = unset.palSpeed[0] = unset.palSpeed[1] = 0;
  const double period = static_cast<double>(timing.callPeriod) / kCallTimeUnits;
  return {timing.cpuClockHz / period, period, PlayTimingFor(unset).callPeriod == timing.callPeriod,
          timing.pal};
}

}  // namespace brimtone::render
