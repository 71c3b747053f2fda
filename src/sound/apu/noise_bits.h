#pragma once

#include <cstdint>

#include "sound/sound_state.h"

namespace brimtone {

// A sounding noise with a short period shifts many times a sample. Its
// output bits for a run of cycles are generated ahead, a dozen shifts at a
// time, with a running count of the ones among them, so that each piece of
// the run counts its sounding cycles from them instead of shifting one
// period after another.
class NoiseBits {
 public:
  static constexpr uint32_t kMaxShifts = 8191;

  // Generates the shifts of the next n cycles; false when the run is out of
  // reach (the timer is not running, or there are too many shifts).
  bool Start(const NoiseChannel& noise, uint32_t n);

  // Where the pieces have got to in the run: cycles to the next shift, and
  // the bit sounding now. Kept by the caller, so that it stays in registers.
  struct Cursor {
    uint32_t timer;
    uint32_t bit;
  };
  Cursor Begin() const { return {startTimer_, 0}; }

  // How many of the next m cycles of the run sound: to the next shift, then
  // whole periods, each sounding the bit of the shift that began it, then
  // the rest of a period.
  uint32_t Sounding(Cursor& at, uint32_t m) const {
    if (m < at.timer) {
      at.timer -= m;
      return m * Bit(at.bit);
    }
    uint32_t sounding = at.timer * Bit(at.bit);
    m -= at.timer;
    ++at.bit;
    const auto whole = static_cast<uint32_t>((m * reciprocal_) >> 32);
    const uint32_t rest = m - whole * period_;
    sounding += period_ * Ones(at.bit, whole);
    at.bit += whole;
    sounding += rest * Bit(at.bit);
    at.timer = period_ - rest;
    return sounding;
  }

  // The register, output bit and timer at the end of the run.
  void Finish(NoiseChannel& noise) const;

 private:
  // Bit 0 is the output bit before the run; bit j > 0 the one after its
  // j-th shift.
  uint32_t Bit(uint32_t j) const { return static_cast<uint32_t>(ones_[j + 1] - ones_[j]); }

  // Among bits j .. j + count - 1.
  uint32_t Ones(uint32_t j, uint32_t count) const {
    return static_cast<uint32_t>(ones_[j + count] - ones_[j]);
  }

  uint16_t ones_[kMaxShifts + 2];  // entry j: the ones among bits 0 .. j - 1
  uint32_t shifts_;
  uint16_t endRegister_;
  int32_t endTimer_;
  uint32_t period_;
  uint64_t reciprocal_;  // ceil(2^32 / period): m / period as (m * it) >> 32
  uint32_t startTimer_;
};

// Moves a noise's register, output bit and timer n cycles on, as its shifts
// would, without its output: for a noise sounding at level zero. A shift is
// linear in the register's bits, so any number of them is applied at once
// from the powers of one shift. False when the timer is not running or the
// feedback tap is neither of the two the mode register sets.
bool SkipNoise(NoiseChannel& noise, uint32_t n);

}  // namespace brimtone
