#include "sound/apu/noise_bits.h"

#include <array>
#include <cstddef>

#include "sound/apu/voices.h"

namespace brimtone {

namespace {

// 2^i shifts of the 16-bit register as two lookups, by its low and its high
// byte, for each i below 32.
struct ShiftPowers {
  std::array<std::array<std::array<uint16_t, 256>, 2>, 32> byByte;

  explicit ShiftPowers(uint8_t tap) {
    // What one shift makes of each single bit.
    std::array<uint16_t, 16> column;
    for (int j = 0; j < 16; ++j) column[j] = static_cast<uint16_t>(NoiseShifted(1u << j, tap));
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

// Of the two taps the mode register sets.
const ShiftPowers& PowersOf(uint8_t tap) {
  static const ShiftPowers kLong(1);
  static const ShiftPowers kShort(6);
  return tap == 1 ? kLong : kShort;
}

// With the short tap every register comes back after 93 shifts: its low 15
// bits, all that the shifts read, lie on a sequence of 93, of 31 or of 1.
constexpr uint32_t kShortRepeat = 93;

// For each four bits, the first highest: the ones among the first one, two,
// three and four of them.
constexpr auto kNibblePrefix = [] {
  std::array<std::array<uint8_t, 4>, 16> prefix{};
  for (int nibble = 0; nibble < 16; ++nibble) {
    int ones = 0;
    for (int i = 0; i < 4; ++i) {
      ones += (nibble >> (3 - i)) & 1;
      prefix[nibble][i] = static_cast<uint8_t>(ones);
    }
  }
  return prefix;
}();

// The long tap's sequence: from register 1, each state's place, the
// register at each place (bit 15 the bit 14 of the state before it), and
// the running count of the output bits of the shifts from each place on,
// long enough for a run of the most shifts from any place.
struct LongSequence {
  static constexpr uint32_t kLength = 32767;

  std::array<uint16_t, 32768> place;  // by the register's low 15 bits
  std::array<uint16_t, kLength> registerAt;
  // Entry x + 1: the output ones of the shifts from places 0 .. x - 1,
  // through the end into the start again; entry 0 is never read.
  std::array<uint16_t, kLength + NoiseBits::kMaxShifts + 3> count;

  LongSequence() {
    std::array<uint16_t, kLength> state;
    uint32_t r = 1;
    for (uint32_t i = 0; i < kLength; ++i) {
      state[i] = static_cast<uint16_t>(r);
      place[r] = static_cast<uint16_t>(i);
      r = NoiseShifted(r, 1) & 0x7FFF;
    }
    place[0] = 0;
    uint32_t before = state[kLength - 1];
    for (uint32_t i = 0; i < kLength; ++i) {
      registerAt[i] = static_cast<uint16_t>(state[i] | ((before << 1) & 0x8000));
      before = state[i];
    }
    // The shift from a state outputs the inverse of its bit 14.
    count[0] = 0;
    count[1] = 0;
    for (uint32_t x = 0, i = 0; x + 2 < count.size(); ++x, i = i + 1 == kLength ? 0 : i + 1) {
      const uint32_t out = (state[i] & 0x4000) ? 0 : 1;
      count[x + 2] = static_cast<uint16_t>(count[x + 1] + out);
    }
  }
};

}  // namespace

bool SkipNoise(NoiseChannel& noise, uint32_t n) {
  if (noise.timer <= 0 || noise.period == 0) return false;
  if (noise.tapShift != 1 && noise.tapShift != 6) return false;
  const NoiseTimerRun run = RunNoiseTimer(static_cast<uint32_t>(noise.timer), noise.period, n);
  if (run.shifts != 0) {
    const uint16_t r = PowersOf(noise.tapShift).Shift(noise.shiftRegister, run.shifts);
    noise.shiftRegister = r;
    noise.outputBit = (r & 0x8000) ? 0 : 1;
  }
  noise.timer = run.timer;
  return true;
}

bool NoiseBits::Start(const NoiseChannel& noise, uint32_t n) {
  if (noise.timer <= 0 || noise.period == 0) return false;
  period_ = noise.period;
  const auto timer = static_cast<uint32_t>(noise.timer);
  const NoiseTimerRun run = RunNoiseTimer(timer, period_, n);
  shifts_ = run.shifts;
  if (shifts_ > kMaxShifts) return false;
  endTimer_ = run.timer;
  reciprocal_ = ((uint64_t{1} << 32) + period_ - 1) / period_;
  const uint8_t tap = noise.tapShift;
  bit0_ = noise.outputBit ? 1 : 0;
  startTimer_ = timer;
  if (const uint32_t low = noise.shiftRegister & 0x7FFFu; tap == 1 && low != 0) {
    static const LongSequence kSequence;
    const uint32_t at = kSequence.place[low];
    count_ = kSequence.count.data() + at;
    endRegister_ = kSequence.registerAt[(at + shifts_) % LongSequence::kLength];
    firstSounded_ = timer * bit0_ - period_ * count_[1];
    return true;
  }
  // With the short tap the output bits after the first repeat as the
  // register does: one repeat of them is generated, and copied on.
  const bool repeats = tap == 6 && shifts_ > kShortRepeat;
  const uint32_t batch = NoiseBatch(tap);
  uint16_t r = noise.shiftRegister;
  const uint32_t bits = (repeats ? kShortRepeat : shifts_) + 1;
  ones_[0] = 0;
  ones_[1] = noise.outputBit ? 1 : 0;
  for (uint32_t done = 1; done < bits;) {
    const uint32_t m = bits - done < batch ? bits - done : batch;
    // Each shift's output bit, the inverse of the bit it moved past bit 14.
    const uint32_t out = ~ShiftNoiseBits(r, m, tap) & ((1u << m) - 1);
    // The m bits, first shift leftmost, into the running count: four at a
    // time from a table, then one by one, as a bit-by-bit count would.
    uint16_t ones = ones_[done];
    uint16_t* count = &ones_[done + 1];
    uint32_t left = m;  // the next bit is bit left - 1 of out
    for (; left >= 4; left -= 4, count += 4) {
      const auto& prefix = kNibblePrefix[(out >> (left - 4)) & 0xF];
      for (int i = 0; i < 4; ++i) count[i] = static_cast<uint16_t>(ones + prefix[i]);
      ones = count[3];
    }
    for (; left > 0; --left) {
      ones = static_cast<uint16_t>(ones + ((out >> (left - 1)) & 1u));
      *count++ = ones;
    }
    done += m;
  }
  if (repeats) {
    const auto repeatOnes = static_cast<uint16_t>(ones_[kShortRepeat + 1] - ones_[1]);
    for (uint32_t j = kShortRepeat + 2; j <= shifts_ + 1; ++j) {
      ones_[j] = static_cast<uint16_t>(ones_[j - kShortRepeat] + repeatOnes);
    }
    r = PowersOf(tap).Shift(noise.shiftRegister, (shifts_ - 1) % kShortRepeat + 1);
  }
  endRegister_ = r;
  count_ = ones_;
  firstSounded_ = timer * bit0_ - period_ * count_[1];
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
