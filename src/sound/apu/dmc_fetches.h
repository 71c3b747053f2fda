#pragma once

#include <cstdint>

#include "sound/sound_state.h"

// Where a playing DMC's sample fetches fall, counted from its state without
// stepping it. Only its own registers and $4015 change the course, so while
// no such write comes the fetches of any stretch ahead are known, and with
// them the cycles a render up to a write takes from the CPU.
namespace brimtone {

class DmcFetchCourse {
 public:
  explicit DmcFetchCourse(const DmcChannel& dmc)
      : first_(dmc.timer > 0 ? static_cast<uint32_t>(dmc.timer) : 0),
        period_(dmc.ratePeriod),
        bits_(dmc.bitsLeft),
        bytes_(dmc.bytesLeft),
        endless_(dmc.loop != 0),
        active_(dmc.active != 0) {}

  // The fetches in the first x cycles: a timer expiry at the last of them
  // counts, as the render steps it there.
  uint32_t FetchesWithin(uint32_t x) const {
    if (!active_ || x == 0 || x < first_) return 0;
    const uint64_t expiries = (x - first_) / period_ + 1;
    if (expiries <= bits_) return 0;
    const uint64_t fetches = (expiries - bits_ - 1) / 8 + 1;
    return !endless_ && fetches > bytes_ ? bytes_ : static_cast<uint32_t>(fetches);
  }

  // A rate never written puts every expiry on one cycle: such a course is
  // left to the render itself, and nothing below may be asked.
  bool Known() const { return period_ != 0; }

  // Whether the DMC still plays after the first x cycles: it stops at the
  // expiry that finds no byte left.
  bool PlaysThrough(uint32_t x) const {
    if (!active_) return false;
    if (endless_) return true;
    const uint64_t stop = first_ + (uint64_t{bits_} + 8 * uint64_t{bytes_}) * period_;
    return stop > x;
  }

  // The cycles a render of `cycles` from here runs, the fetches' own cycles
  // added as they come (each fetch's cycle may bring another), when `taken`
  // fetches before its start were already counted: the least x with
  // x = cycles + FetchesWithin(x) - taken.
  uint32_t RenderLength(uint32_t cycles, uint32_t taken) const {
    uint32_t x = cycles;
    for (;;) {
      const uint32_t next = cycles + (FetchesWithin(x) - taken);
      if (next == x) return x;
      x = next;
    }
  }

 private:
  uint32_t first_;  // the offset of the first expiry
  uint32_t period_;
  uint32_t bits_;
  uint32_t bytes_;
  bool endless_;
  bool active_;
};

// While the DMC plays, the cycles a render of `cycles` runs, its fetches
// included, when `taken` fetches before its start were already counted; or
// 0 where that render must go as the plain loop goes, the fetches found as
// they come. The plain loop's spans end where each of its fetches extends
// the render, and two voices hear where spans end: the Namco 163, whose
// float timing follows every cut, and a DMC that stops and then glides,
// whose timer runs to the end of the span the glide ends in.
inline uint32_t KnownRenderLength(uint32_t cycles, uint32_t taken) {
  const DmcFetchCourse course(sound.dmc);
  if (!course.Known() || (sound.chips & kChipN163)) return 0;
  const uint32_t length = course.RenderLength(cycles, taken);
  return !sound.dmc.DmcSmoothing || course.PlaysThrough(length) ? length : 0;
}

}  // namespace brimtone
