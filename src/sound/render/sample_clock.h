#pragma once

#include <cmath>
#include <cstdint>

// The countdown to the next output sample as the segment planner runs it: a
// close after the ceiling of the countdown (at least one cycle), then
// cyclesPerSample added to what is left below zero.
namespace brimtone {

// The ceiling of a countdown, and at least one cycle, as a span takes it;
// a countdown beyond 32 bits (an infinite clock, say) never comes due.
inline uint32_t CyclesUntil(float countdown) {
  if (!(countdown > 1.0f)) return 1;
  if (!(countdown < 4294967296.0f)) return UINT32_MAX;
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

  // Lays out the closes that fall within limit cycles, at most room of them
  // and none longer than maxCycles: where each closes. Returns how many; the
  // clock is left after the last.
  int LayOut(uint32_t limit, int room, uint32_t maxCycles, uint32_t* close) {
    uint32_t pos = 0;
    int count = 0;
    while (count < room) {
      const uint32_t next = CyclesToClose();
      if (next > limit - pos || next >= maxCycles) break;
      pos += next;
      Close(next);
      close[count] = pos;
      ++count;
    }
    return count;
  }

  // The fewest and most cycles of the samples after the first of count
  // closes (0 for both when there is none).
  static void SampleBounds(const uint32_t* close, int count, uint32_t& shortest,
                           uint32_t& longest) {
    shortest = count > 1 ? UINT32_MAX : 0;
    longest = 0;
    for (int k = 1; k < count; ++k) {
      const uint32_t cycles = close[k] - close[k - 1];
      shortest = cycles < shortest ? cycles : shortest;
      longest = cycles > longest ? cycles : longest;
    }
  }
};

// What the integer clock derives from cyclesPerSample alone, found once for
// as long as cyclesPerSample stays the same.
struct SampleClockUnits {
  float cyclesPerSample = 0.0f;
  bool exact = false;     // whether countdowns can be followed in units at all
  int shift = 0;          // units per cycle: 1 << shift
  int64_t perSample = 0;  // cyclesPerSample in units
  double scale = 0.0;     // 2^shift
  double unscale = 0.0;   // 2^-shift
  // In units of 2^-32, rounded down; never more than one a cycle, as a
  // close comes at least a cycle after the last.
  uint64_t samplesPerCycle = 0;

  static SampleClockUnits For(float cyclesPerSample) {
    SampleClockUnits units;
    units.cyclesPerSample = cyclesPerSample;
    constexpr double kOne = 4294967296.0;
    const double perCycle = kOne / static_cast<double>(cyclesPerSample);
    if (perCycle >= kOne) {
      units.samplesPerCycle = uint64_t{1} << 32;
    } else if (perCycle > 0.0) {
      units.samplesPerCycle = static_cast<uint64_t>(perCycle);
    }
    if (!(cyclesPerSample >= 2.0f && cyclesPerSample < 32768.0f)) return units;
    int exponent;
    std::frexp(cyclesPerSample, &exponent);
    // What is left below zero plus cyclesPerSample must stay in its binade.
    if (cyclesPerSample - 1.0f < std::ldexp(1.0f, exponent - 1)) return units;
    units.exact = true;
    units.shift = 24 - exponent;
    units.scale = std::ldexp(1.0, units.shift);
    units.unscale = std::ldexp(1.0, -units.shift);
    units.perSample = static_cast<int64_t>(static_cast<double>(cyclesPerSample) * units.scale);
    return units;
  }
};

// Where count closes fall, the first at the ceiling cycle of ceiling - 2^shift
// + 1 units and each perSample units after the last.
void LayOutCloses(int64_t ceiling, int64_t perSample, int shift, int count, uint32_t* close);
void LayOutClosesPortable(int64_t ceiling, int64_t perSample, int shift, int count,
                          uint32_t* close);

// The same steps in integers, counted in units of the last place of
// cyclesPerSample. Once the countdown is a multiple of that unit, every
// value it takes is one too and lies within cyclesPerSample's binade or
// below one, so each float step is exact and the integers give the same
// values without the float's long chain of dependent conversions.
struct FixedSampleClock {
  int64_t countdown;
  int64_t cyclesPerSample;
  int shift;  // units per cycle: 1 << shift
  double unscale;

  // Whether the float countdown can be followed exactly in units.
  static bool From(float countdown, const SampleClockUnits& units, FixedSampleClock& clock) {
    if (!units.exact || !(countdown > 0.0f && countdown <= units.cyclesPerSample)) return false;
    // At most 2^24 units, so the conversions are exact.
    const double scaled = static_cast<double>(countdown) * units.scale;
    const auto whole = static_cast<int64_t>(scaled);
    if (static_cast<double>(whole) != scaled) return false;
    clock.countdown = whole;
    clock.cyclesPerSample = units.perSample;
    clock.shift = units.shift;
    clock.unscale = units.unscale;
    return true;
  }

  uint32_t CyclesToClose() const {
    return static_cast<uint32_t>((countdown + (int64_t{1} << shift) - 1) >> shift);
  }
  void Close(uint32_t cycles) {
    countdown = countdown - (static_cast<int64_t>(cycles) << shift) + cyclesPerSample;
  }
  void Advance(uint32_t cycles) { countdown -= static_cast<int64_t>(cycles) << shift; }

  // As FloatSampleClock::LayOut. The k-th close from here falls at the
  // ceiling of countdown + k x cyclesPerSample, so the count comes from one
  // division and the closes without a chain through each other.
  int LayOut(uint32_t limit, int room, uint32_t /*maxCycles*/, uint32_t* close) {
    const int64_t reach = (static_cast<int64_t>(limit) << shift) - countdown;
    if (reach < 0 || room <= 0) return 0;
    const int64_t fits = reach / cyclesPerSample + 1;
    const int count = fits < room ? static_cast<int>(fits) : room;
    LayOutCloses(countdown + (int64_t{1} << shift) - 1, cyclesPerSample, shift, count, close);
    countdown += count * cyclesPerSample - (static_cast<int64_t>(close[count - 1]) << shift);
    return count;
  }

  float Countdown() const { return static_cast<float>(static_cast<double>(countdown) * unscale); }

  // As FloatSampleClock::SampleBounds. The closes are the ceilings of a
  // count that grows by cyclesPerSample from one to the next, so a sample
  // spans cyclesPerSample rounded down or up.
  void SampleBounds(const uint32_t* /*close*/, int count, uint32_t& shortest,
                    uint32_t& longest) const {
    shortest = count > 1 ? static_cast<uint32_t>(cyclesPerSample >> shift) : 0;
    longest = count > 1
                  ? static_cast<uint32_t>((cyclesPerSample + (int64_t{1} << shift) - 1) >> shift)
                  : 0;
  }
};

}  // namespace brimtone
