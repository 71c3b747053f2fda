#pragma once

#include <cstdint>

#include "sound/voices.h"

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
  int index = saw.accumulator >> 3;
  uint32_t held = 0;
  while (cycles > 0) {
    const uint32_t m = TimerSlice(saw.timer, cycles);
    held += m;
    saw.timer -= static_cast<int32_t>(m);
    cycles -= m;
    if (saw.timer <= 0) {
      saw.timer = saw.period + 1;
      ++saw.clockCount;
      if ((saw.clockCount & 1) == 0) {
        saw.accumulator = static_cast<uint8_t>(saw.accumulator + saw.rate);
      }
      if (saw.clockCount >= 14) {
        saw.clockCount = 0;
        saw.accumulator = 0;
      }
      if ((saw.accumulator >> 3) != index) {
        sink.Hold(saw.tableLeft[index], saw.tableRight[index], held);
        held = 0;
        index = saw.accumulator >> 3;
      }
    }
  }
  if (held != 0) sink.Hold(saw.tableLeft[index], saw.tableRight[index], held);
}

}  // namespace brimtone
