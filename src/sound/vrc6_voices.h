#pragma once

#include <cstdint>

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

}  // namespace brimtone
