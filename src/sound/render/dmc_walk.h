#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/apu/dmc_run.h"
#include "sound/render/sample_walker.h"
#include "sound/sound_state.h"

// A playing DMC through a segment, bit by bit rather than span by span: its
// level changes only where its timer expires, a rate period apart, and the
// bytes it fetches there come from banks that no held-back write switches.
namespace brimtone {

// The expiries as a spaced walk's changes: each moves the level by the
// next bit, and records the gainIndex of the samples that closed before it.
// Once the DMC stops, nothing changes for the rest of the walk.
struct DmcBitSchedule {
  static constexpr uint32_t kNever = 1u << 30;

  DmcChannel* dmc;
  const uint32_t* close;
  uint8_t* gainOut;
  int k;        // the first sample whose gainIndex is not yet recorded
  uint32_t at;  // the cycle of the next expiry, from the segment's start
  uint32_t fetches;

  // A sample closing at the expiry's cycle hears the level from before it,
  // but the mix reads the gainIndex after it, as the plain loop's span ends
  // there and the timer expires at the span's last cycle.
  uint32_t Cross(int32_t& level) {
    for (; close[k] < at; ++k) gainOut[k] = dmc->gainIndex;
    fetches += dmc_detail::ExpireTimer(*dmc);
    level = dmc->tableLeft[dmc->level];
    const uint32_t spacing = dmc->active ? static_cast<uint32_t>(dmc->timer) : kNever;
    at += spacing;
    return spacing;
  }
};

// The whole segment of a playing DMC that no write in it changes, as a
// mono walk of its table's 16-bit levels, the same on both sides, with no
// two expiries in one sample; recording each sample's gainIndex as it
// closes. The DMC must not stop and then glide within the segment: the
// glide's start would depend on where the plain loop's spans end. Adds the
// bytes fetched to fetches; false, with nothing moved, where the walk
// cannot take the DMC.
template <typename Walker>
bool WalkPlayingDmc(DmcChannel& dmc, const SampleGrid& grid, Walker& walker, uint8_t* gainOut,
                    uint32_t& fetches) {
  if constexpr (!Walker::kWalksSpaced) {
    return false;
  } else {
    if (dmc.ratePeriod == 0 || !walker.TakesSpaced(dmc.ratePeriod) ||
        !std::equal(dmc.tableLeft, dmc.tableLeft + 128, dmc.tableRight)) {
      return false;
    }
    DmcBitSchedule schedule{&dmc, grid.close, gainOut, 0, 0, 0};
    int32_t level = dmc.tableLeft[dmc.level];
    uint32_t toChange = static_cast<uint32_t>(dmc.timer);
    // A timer at or below zero expires at once.
    if (dmc.timer <= 0) toChange = schedule.Cross(level);
    schedule.at = toChange;
    walker.WalkSpaced(grid.length, level, toChange, schedule);
    for (int k = schedule.k; k < grid.count; ++k) gainOut[k] = dmc.gainIndex;
    if (dmc.active) dmc.timer = static_cast<int32_t>(toChange);
    fetches += schedule.fetches;
    return true;
  }
}

}  // namespace brimtone
