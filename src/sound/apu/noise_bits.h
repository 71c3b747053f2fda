#pragma once

#include <cstdint>

#include "sound/sound_state.h"

namespace brimtone {

// A sounding noise with a short period shifts many times a sample. Each
// piece of a run of cycles counts its sounding cycles from a running count
// of the ones among the run's output bits instead of shifting one period
// after another. With the long feedback tap every register but zero lies on
// one sequence of 32767, whose running count is kept in a table: a run reads
// it from its register's place there. Otherwise the bits are generated
// ahead, a dozen shifts at a time; with the short tap, whose registers all
// come back after 93 shifts, only the first 93 of them.
class NoiseBits {
 public:
  static constexpr uint32_t kMaxShifts = 8191;

  // Generates the shifts of the next n cycles; false when the run is out of
  // reach (the timer is not running, or there are too many shifts).
  bool Start(const NoiseChannel& noise, uint32_t n);

  // Where the pieces have got to in the run: the cycles gone and how many
  // of them sounded. Kept by the caller, so that it stays in registers.
  struct Cursor {
    uint32_t cycle;
    uint32_t sounded;
  };
  Cursor Begin() const { return {0, 0}; }

  // How many of the next m cycles of the run sound: the count up to where
  // they end, less the count up to where they begin. Both are exact
  // integers, so this is the sum that the cycles' shifts, taken one after
  // another, would give (segment_render_test compares the segments that
  // use it with the span-by-span loop's shifts).
  uint32_t Sounding(Cursor& at, uint32_t m) const {
    at.cycle += m;
    const uint32_t sounded = SoundedBefore(at.cycle);
    const uint32_t count = sounded - at.sounded;
    at.sounded = sounded;
    return count;
  }

  // The register, output bit and timer at the end of the run.
  void Finish(NoiseChannel& noise) const;

 private:
  // Bit 0 is the output bit before the run; bit j > 0 the one after its
  // j-th shift.
  uint32_t Bit(uint32_t j) const {
    return j == 0 ? bit0_ : static_cast<uint32_t>(count_[j + 1] - count_[j]);
  }

  // How many of the run's first t cycles sound: bit 0 up to the first
  // shift, then each shift's bit for a period. With s whole periods since
  // the first shift, bits 1 .. s have sounded whole and bit s + 1 is
  // sounding. The count wraps through firstSounded_, which is exact.
  uint32_t SoundedBefore(uint32_t t) const {
    if (t < startTimer_) return t * bit0_;
    const uint32_t since = t - startTimer_;
    const auto s = static_cast<uint32_t>((since * reciprocal_) >> 32);
    const uint32_t into = since - s * period_;
    const uint32_t ones = count_[s + 1];
    return firstSounded_ + period_ * ones + into * (count_[s + 2] - ones);
  }

  uint16_t ones_[kMaxShifts + 2];  // entry j: the ones among bits 0 .. j - 1
  // For j > 0, the ones among bits 1 .. j - 1 plus a constant: ones_ itself
  // (the constant bit 0), or the long sequence's count from the register's
  // place. Only differences of its entries are read, and firstSounded_.
  const uint16_t* count_;
  uint32_t bit0_;
  uint32_t shifts_;
  uint16_t endRegister_;
  int32_t endTimer_;
  uint32_t period_;
  // ceil(2^32 / period): m / period as (m * it) >> 32, exact for every m
  // below 2^32 / period, and a run spans fewer cycles than that.
  uint64_t reciprocal_;
  uint32_t startTimer_;
  // The cycles sounding before the first shift, less period times
  // count_[1] (wrapping): the count's part that does not move.
  uint32_t firstSounded_;
};

// Moves a noise's register, output bit and timer n cycles on, as its shifts
// would, without its output: for a noise sounding at level zero. A shift is
// linear in the register's bits, so any number of them is applied at once
// from the powers of one shift. False when the timer is not running or the
// feedback tap is neither of the two the mode register sets.
bool SkipNoise(NoiseChannel& noise, uint32_t n);

}  // namespace brimtone
