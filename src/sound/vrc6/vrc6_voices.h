#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/apu/voices.h"

namespace brimtone {

// One VRC6 pulse: $9000-$9002 or $A000-$A002.
struct Vrc6Pulse {
  uint16_t period;  // 12 bits
  int32_t timer;    // cycles left in the current duty step
  uint8_t enabled;  // 0x80 or 0
  uint8_t digitized;
  uint8_t step;  // 0-15
  uint8_t duty;  // steps 0..duty are high
  uint8_t volume;
  int16_t tableLeft[16];
  int16_t tableRight[16];
  int32_t sumLeft;
  int32_t sumRight;
};

// The VRC6 sawtooth: $B000-$B002.
struct Vrc6Saw {
  uint16_t period;  // 12 bits
  int32_t timer;    // cycles left until the next clock
  uint8_t enabled;  // 0x80 or 0
  uint8_t rate;     // added to the accumulator on every second clock
  uint8_t accumulator;
  uint8_t clockCount;  // 0-13
  int16_t tableLeft[32];
  int16_t tableRight[32];
  int32_t sumLeft;
  int32_t sumRight;
};

struct Vrc6Voices {
  Vrc6Pulse pulse[2];
  Vrc6Saw saw;
};

// The engine's one VRC6.
extern Vrc6Voices vrc6Voices;

void RenderVrc6Pulse(Vrc6Pulse& pulse, uint32_t cycles);
void RenderVrc6Saw(Vrc6Saw& saw, uint32_t cycles);

// Stopped, or without a period: the pulse sounds nothing and stands still.
inline bool Vrc6PulseSilent(const Vrc6Pulse& pulse) {
  return pulse.period == 0 || pulse.enabled == 0;
}
// The level a digitized pulse holds, from its volume.
inline int32_t DigitizedLevel(const int16_t* table, uint8_t volume) {
  return 2 * (table[volume] - table[8]);
}

// A sounding pulse: high for steps 0..duty of 16.
template <typename Sink>
void RunVrc6Pulse(Vrc6Pulse& pulse, uint32_t cycles, Sink& sink) {
  RunSquare(pulse.timer, pulse.step, pulse.period + 1, static_cast<uint8_t>(pulse.duty + 1),
            pulse.tableLeft[pulse.volume], pulse.tableRight[pulse.volume], cycles, sink);
}

// A sounding sawtooth: every second clock adds the rate to the accumulator,
// whose top five bits are the level, and the fourteenth clears it. The
// clocks between keep the level, and are held together with it.
template <typename Sink>
void RunVrc6Saw(Vrc6Saw& saw, uint32_t cycles, Sink& sink) {
  // In locals, apart from what the sink stores.
  int32_t timer = saw.timer;
  uint8_t clockCount = saw.clockCount;
  uint8_t accumulator = saw.accumulator;
  const int32_t reload = saw.period + 1;
  const uint8_t rate = saw.rate;
  if constexpr (Sink::kWalksSpaced) {
    // The level may change on every second clock, and only there.
    const auto period = static_cast<uint32_t>(reload);
    if (timer > 0 && sink.TakesSpaced(2 * period) &&
        std::equal(saw.tableLeft, saw.tableLeft + 32, saw.tableRight)) {
      struct {
        uint8_t clockCount;  // even once a change is crossed
        uint8_t accumulator;
        uint8_t rate;
        uint32_t spacing;
        const int16_t* table;
        uint32_t Cross(int32_t& level) {
          // The next even clock, past the odd one before it if there is one.
          clockCount = static_cast<uint8_t>((clockCount | 1) + 1);
          accumulator = static_cast<uint8_t>(accumulator + rate);
          if (clockCount >= 14) {
            clockCount = 0;
            accumulator = 0;
          }
          level = table[accumulator >> 3];
          return spacing;
        }
      } schedule{clockCount, accumulator, rate, 2 * period, saw.tableLeft};
      uint32_t toChange = static_cast<uint32_t>(timer) + ((clockCount & 1) != 0 ? 0 : period);
      sink.WalkSpaced(cycles, saw.tableLeft[accumulator >> 3], toChange, schedule);
      // Back to the next clock: with an even count, an odd clock comes
      // first, unless it has passed.
      saw.clockCount = schedule.clockCount;
      saw.accumulator = schedule.accumulator;
      saw.timer = static_cast<int32_t>(toChange);
      if ((saw.clockCount & 1) == 0) {
        if (toChange > period) {
          saw.timer = static_cast<int32_t>(toChange - period);
        } else {
          ++saw.clockCount;
        }
      }
      return;
    }
  }
  HoldStretches(sink, cycles, [&](int32_t& left, int32_t& right, uint32_t limit) {
    const int index = accumulator >> 3;
    left = saw.tableLeft[index];
    right = saw.tableRight[index];
    uint32_t held = 0;
    for (;;) {
      const uint32_t m = TimerSlice(timer, limit - held);
      held += m;
      timer -= static_cast<int32_t>(m);
      if (timer > 0) return held;  // the limit comes first
      timer = reload;
      ++clockCount;
      if ((clockCount & 1) == 0) accumulator = static_cast<uint8_t>(accumulator + rate);
      if (clockCount >= 14) {
        clockCount = 0;
        accumulator = 0;
      }
      if ((accumulator >> 3) != index || held == limit) return held;
    }
  });
  saw.timer = timer;
  saw.clockCount = clockCount;
  saw.accumulator = accumulator;
}

}  // namespace brimtone
