#include "sound/noise_bits.h"

#include <array>
#include <cstddef>

namespace brimtone {

namespace {

// 2^i shifts of the 16-bit register as two lookups, by its low and its high
// byte, for each i below 32.
struct ShiftPowers {
  std::array<std::array<std::array<uint16_t, 256>, 2>, 32> byByte;

  explicit ShiftPowers(uint8_t tap) {
    // What one shift makes of each single bit.
    std::array<uint16_t, 16> column;
    for (int j = 0; j < 16; ++j) {
      uint32_t shifted = (1u << (j + 1)) & 0xFFFF;
      if (((shifted ^ (shifted << tap)) & 0x8000) != 0) shifted |= 1;
      column[j] = static_cast<uint16_t>(shifted);
    }
    for (auto& power : byByte) {
      for (int half = 0; half < 2; ++half) {
        // Each byte's image: that of the byte without its lowest set bit,
        // and that bit's.
        power[half][0] = 0;
        for (int b = 1; b < 256; ++b) {
          const int lowest = __builtin_ctz(static_cast<unsigned>(b));
          power[half][b] = static_cast<uint16_t>(
              power[half][b & (b - 1)] ^ column[static_cast<std::size_t>(8 * half + lowest)]);
        }
      }
      // The next power: this one applied twice.
      for (uint16_t& c : column) c = Apply(power, c);
    }
  }

  static uint16_t Apply(const std::array<std::array<uint16_t, 256>, 2>& power, uint16_t r) {
    return power[0][r & 0xFF] ^ power[1][r >> 8];
  }

  uint16_t Shift(uint16_t r, uint32_t shifts) const {
    for (int i = 0; shifts != 0; ++i, shifts >>= 1) {
      if (shifts & 1) r = Apply(byByte[i], r);
    }
    return r;
  }
};

}  // namespace

bool SkipNoise(NoiseChannel& noise, uint32_t n) {
  if (noise.timer <= 0 || noise.period == 0) return false;
  if (noise.tapShift != 1 && noise.tapShift != 6) return false;
  static const ShiftPowers kLong(1);
  static const ShiftPowers kShort(6);
  const auto period = static_cast<uint32_t>(noise.period);
  const auto timer = static_cast<uint32_t>(noise.timer);
  if (n < timer) {
    noise.timer = static_cast<int32_t>(timer - n);
    return true;
  }
  // A shift where the timer expires, the last one possibly on the final cycle.
  const uint32_t shifts = 1 + (n - timer) / period;
  const uint16_t r = (noise.tapShift == 1 ? kLong : kShort).Shift(noise.shiftRegister, shifts);
  noise.shiftRegister = r;
  noise.outputBit = (r & 0x8000) ? 0 : 1;
  noise.timer = static_cast<int32_t>(period - (n - timer) % period);
  return true;
}

bool NoiseBits::Start(const NoiseChannel& noise, uint32_t n) {
  if (noise.timer <= 0 || noise.period == 0) return false;
  period_ = noise.period;
  const auto timer = static_cast<uint32_t>(noise.timer);
  // A shift where the timer expires, the last one possibly on the run's
  // final cycle.
  shifts_ = timer <= n ? 1 + (n - timer) / period_ : 0;
  if (shifts_ > kMaxShifts) return false;
  endTimer_ = shifts_ == 0 ? static_cast<int32_t>(timer - n)
                           : static_cast<int32_t>(period_ - (n - timer) % period_);
  reciprocal_ = ((uint64_t{1} << 32) + period_ - 1) / period_;
  // m shifts at once, m <= 15 - tap, so that every bit fed back is already
  // in the register: the bit shifted in at step i is bit 14 - i of
  // r ^ (r << tap), and the bit shifted out past bit 14 is the inverse of
  // the output bit.
  const uint8_t tap = noise.tapShift;
  const uint32_t batch = tap < 15 ? 15u - tap : 1u;
  uint32_t r = noise.shiftRegister;
  const uint32_t bits = shifts_ + 1;
  ones_[0] = 0;
  ones_[1] = noise.outputBit ? 1 : 0;
  for (uint32_t done = 1; done < bits;) {
    const uint32_t m = bits - done < batch ? bits - done : batch;
    const uint32_t mask = (1u << m) - 1;
    const uint32_t fedBack = r ^ (r << tap);
    const uint32_t out = ~(r >> (15 - m)) & mask;
    r = ((r << m) | ((fedBack >> (15 - m)) & mask)) & 0xFFFF;
    // The m bits, first shift leftmost, into the running count.
    uint16_t ones = ones_[done];
    for (uint32_t i = 0; i < m; ++i) {
      ones = static_cast<uint16_t>(ones + ((out >> (m - 1 - i)) & 1u));
      ones_[done + i + 1] = ones;
    }
    done += m;
  }
  endRegister_ = static_cast<uint16_t>(r);
  startTimer_ = timer;
  return true;
}

void NoiseBits::Finish(NoiseChannel& noise) const {
  if (shifts_ != 0) {
    noise.shiftRegister = endRegister_;
    noise.outputBit = static_cast<uint8_t>(Bit(shifts_));
  }
  noise.timer = endTimer_;
}

}  // namespace brimtone
