#pragma once

#include <array>
#include <cstdint>

#include "sound/sound_state.h"

namespace brimtone {

// A sounding noise with a short period shifts many times a sample. Its
// output bits for a run of cycles are generated ahead, a dozen shifts at a
// time, so that each piece of the run counts its sounding cycles from them
// instead of shifting one period after another.
class NoiseBits {
 public:
  static constexpr int kWords = 128;
  static constexpr uint32_t kMaxShifts = kWords * 64;

  // Generates the shifts of the next n cycles; false when the run is out of
  // reach (the timer is not running, or there are too many shifts).
  bool Start(const NoiseChannel& noise, uint32_t n);

  // The next m cycles of the run into the voice's sums.
  void Render(NoiseChannel& noise, uint32_t m) {
    uint32_t sounding;
    if (m < timer_) {
      sounding = m * bit_;
      timer_ -= m;
    } else {
      // To the next shift, then whole periods, each sounding the bit the
      // shift before it left and ending in a shift, then the rest of a
      // period.
      sounding = timer_ * bit_;
      m -= timer_;
      bit_ = Bit(next_++);
      const uint32_t whole = m / period_;
      const uint32_t rest = m - whole * period_;
      if (whole != 0) {
        sounding += period_ * (bit_ + Ones(next_, whole - 1));
        next_ += whole - 1;
        bit_ = Bit(next_++);
      }
      sounding += rest * bit_;
      timer_ = period_ - rest;
    }
    const auto cycles = static_cast<int32_t>(sounding);
    noise.sumLeft += cycles * noise.tableLeft[noise.volume];
    noise.sumRight += cycles * noise.tableRight[noise.volume];
  }

  // The register, output bit and timer at the end of the run.
  void Finish(NoiseChannel& noise) const;

 private:
  uint32_t Bit(uint32_t j) const { return (words_[j >> 6] >> (63 - (j & 63))) & 1u; }
  // Among bits j .. j + count - 1, a word at a time, counted a byte at a
  // time (a population count instruction is not part of the baseline
  // instruction set).
  uint32_t Ones(uint32_t j, uint32_t count) const {
    uint32_t ones = 0;
    while (count != 0) {
      const uint32_t at = j & 63;
      const uint32_t take = count < 64 - at ? count : 64 - at;
      for (uint64_t window = (words_[j >> 6] << at) >> (64 - take); window != 0; window >>= 8) {
        ones += kBitsInByte[window & 0xFF];
      }
      j += take;
      count -= take;
    }
    return ones;
  }

  static constexpr auto kBitsInByte = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 1; i < 256; ++i) table[i] = static_cast<uint8_t>((i & 1) + table[i >> 1]);
    return table;
  }();

  uint64_t words_[kWords + 1];  // bit j: the output bit after shift j, first bit leftmost
  uint32_t shifts_;
  uint16_t endRegister_;
  int32_t endTimer_;
  uint32_t period_;
  uint32_t timer_;  // of the piece cursor
  uint32_t bit_;
  uint32_t next_;  // the next shift's bit
};

}  // namespace brimtone
