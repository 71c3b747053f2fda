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

// A walk's next change when there is none.
constexpr uint32_t kNoDmcChange = 1u << 30;

// The expiries as a spaced walk's changes: each moves the level by the
// next bit, and records the gainIndex of the samples that closed before it.
// Once the DMC stops, nothing changes for the rest of the walk. The walk
// works on a copy of the schedule in registers: the bits of a byte are
// stepped there, and the DMC itself only where a byte runs out.
struct DmcBitSchedule {
  DmcChannel* dmc;
  const uint32_t* close;
  uint8_t* gainOut;
  const int16_t* table;
  int k;        // the first sample whose gainIndex is not yet recorded
  uint32_t at;  // the cycle of the next expiry, from the segment's start
  uint32_t period;
  uint32_t fetches;
  // The DMC's own, while the walk runs.
  uint8_t level;
  uint8_t gainIndex;
  uint8_t shiftByte;
  uint8_t bitsLeft;

  static DmcBitSchedule From(DmcChannel& dmc, const SampleGrid& grid, uint8_t* gainOut) {
    return {&dmc, grid.close, gainOut,       dmc.tableLeft, 0,           0, dmc.ratePeriod,
            0,    dmc.level,  dmc.gainIndex, dmc.shiftByte, dmc.bitsLeft};
  }

  void Store() const {
    dmc->level = level;
    dmc->gainIndex = gainIndex;
    dmc->shiftByte = shiftByte;
    dmc->bitsLeft = bitsLeft;
  }

  // A sample closing at the expiry's cycle hears the level from before it,
  // but the mix reads the gainIndex after it, as the plain loop's span ends
  // there and the timer expires at the span's last cycle.
  uint32_t Cross(int32_t& out) {
    int j = k;
    const uint32_t expiry = at;
    const uint8_t gain = gainIndex;
    uint8_t* const gains = gainOut;
    while (close[j] < expiry) gains[j++] = gain;
    k = j;
    if (bitsLeft != 0) {
      // As ExpireTimer with a bit left.
      dmc_detail::ShiftOutBit(level, shiftByte, bitsLeft, gainIndex);
      out = table[level];
      at = expiry + period;
      return period;
    }
    Store();
    fetches += dmc_detail::ExpireTimer(*dmc);
    level = dmc->level;
    gainIndex = dmc->gainIndex;
    shiftByte = dmc->shiftByte;
    bitsLeft = dmc->bitsLeft;
    out = table[level];
    const uint32_t spacing = dmc->active ? period : kNoDmcChange;
    at = expiry + spacing;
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
    DmcBitSchedule schedule = DmcBitSchedule::From(dmc, grid, gainOut);
    int32_t level = dmc.tableLeft[dmc.level];
    uint32_t toChange = static_cast<uint32_t>(dmc.timer);
    // A timer at or below zero expires at once.
    if (dmc.timer <= 0) toChange = schedule.Cross(level);
    schedule.at = toChange;
    walker.WalkSpaced(grid.length, level, toChange, schedule);
    schedule.Store();
    for (int k = schedule.k; k < grid.count; ++k) gainOut[k] = dmc.gainIndex;
    if (dmc.active) dmc.timer = static_cast<int32_t>(toChange);
    fetches += schedule.fetches;
    return true;
  }
}

// An idle DMC's glide as a spaced walk's changes: a level step every 100
// cycles until the target, and nothing after it. at is the next step's
// cycle from the walk's start, and reached the step's that met the target.
struct GlideSchedule {
  static constexpr uint32_t kStep = 100;

  const int16_t* table;
  uint32_t at;
  uint32_t reached;
  uint8_t level;
  uint8_t target;

  uint32_t Cross(int32_t& out) {
    level = static_cast<uint8_t>(level < target ? level + 1 : level - 1);
    out = table[level];
    if (level == target) {
      reached = at;
      return kNoDmcChange;
    }
    at += kStep;
    return kStep;
  }
};

// Whether a DMC's glides may go as spaced walks through this segment: its
// levels the same on both sides, and no sample holding two of its steps.
template <typename Walker>
bool GlidesSpaced(const DmcChannel& dmc, const Walker& walker) {
  if constexpr (!Walker::kWalksSpaced) {
    return false;
  } else {
    return walker.TakesSpaced(GlideSchedule::kStep) &&
           std::equal(dmc.tableLeft, dmc.tableLeft + 128, dmc.tableRight);
  }
}

// n cycles (at least 1) of an idle DMC that glides, as GlideToTarget and
// then RunOutGlide with spanRest(ran) would run them: a step due at the
// first cycle is taken there.
template <typename Walker, typename SpanRest>
void WalkGlide(DmcChannel& dmc, uint32_t n, Walker& walker, SpanRest spanRest) {
  GlideSchedule schedule{dmc.tableLeft, 0, kNoDmcChange, dmc.level, dmc.slewTarget};
  int32_t level = dmc.tableLeft[dmc.level];
  uint32_t toChange = static_cast<uint32_t>(dmc.slewTimer);
  if (dmc.slewTimer <= 0) toChange = schedule.Cross(level);
  schedule.at = toChange;
  walker.WalkSpaced(n, level, toChange, schedule);
  dmc.level = schedule.level;
  if (schedule.reached != kNoDmcChange) {
    dmc.slewTimer = GlideSchedule::kStep;
    dmc_detail::RunOutGlide(dmc, spanRest(schedule.reached));
  } else {
    dmc.slewTimer = static_cast<int32_t>(toChange);
  }
}

}  // namespace brimtone
