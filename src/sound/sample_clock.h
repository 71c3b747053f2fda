#pragma once

#include <cmath>
#include <cstdint>

// The countdown to the next output sample as the segment planner runs it: a
// close after the ceiling of the countdown (at least one cycle), then
// cyclesPerSample added to what is left below zero.
namespace brimtone {

// The ceiling of a countdown, and at least one cycle, as a span takes it.
inline uint32_t CyclesUntil(float countdown) {
  if (!(countdown > 1.0f)) return 1;
  auto cycles = static_cast<uint32_t>(countdown);
  if (static_cast<float>(cycles) < countdown) ++cycles;
  return cycles;
}

// In single precision, as the engine keeps it.
struct FloatSampleClock {
  float countdown;
  float cyclesPerSample;

  uint32_t CyclesToClose() const { return CyclesUntil(countdown); }
  void Close(uint32_t cycles) {
    countdown = (countdown - static_cast<float>(cycles)) + cyclesPerSample;
  }
  void Advance(uint32_t cycles) { countdown -= static_cast<float>(cycles); }
  float Countdown() const { return countdown; }
};

// The same steps in integers, counted in units of the last place of
// cyclesPerSample. Once the countdown is a multiple of that unit, every
// value it takes is one too and lies within cyclesPerSample's binade or
// below one, so each float step is exact and the integers give the same
// values without the float's long chain of dependent conversions.
struct FixedSampleClock {
  int64_t countdown;
  int64_t cyclesPerSample;
  int shift;  // units per cycle: 1 << shift

  // Whether the float countdown can be followed exactly in units.
  static bool From(float countdown, float cyclesPerSample, FixedSampleClock& clock) {
    if (!(cyclesPerSample >= 2.0f && cyclesPerSample < 65536.0f)) return false;
    if (!(countdown > 0.0f && countdown <= cyclesPerSample)) return false;
    int exponent;
    std::frexp(cyclesPerSample, &exponent);
    // What is left below zero plus cyclesPerSample must stay in its binade.
    if (cyclesPerSample - 1.0f < std::ldexp(1.0f, exponent - 1)) return false;
    const int shift = 24 - exponent;
    const double units = std::ldexp(static_cast<double>(countdown), shift);
    if (units != std::floor(units)) return false;
    clock.countdown = static_cast<int64_t>(units);
    clock.cyclesPerSample =
        static_cast<int64_t>(std::ldexp(static_cast<double>(cyclesPerSample), shift));
    clock.shift = shift;
    return true;
  }

  uint32_t CyclesToClose() const {
    return static_cast<uint32_t>((countdown + (int64_t{1} << shift) - 1) >> shift);
  }
  void Close(uint32_t cycles) {
    countdown = countdown - (static_cast<int64_t>(cycles) << shift) + cyclesPerSample;
  }
  void Advance(uint32_t cycles) { countdown -= static_cast<int64_t>(cycles) << shift; }
  float Countdown() const {
    return static_cast<float>(std::ldexp(static_cast<double>(countdown), -shift));
  }
};

}  // namespace brimtone
