// The voice steppers take whole spans in few steps; here they are checked
// against a plain model that moves one timer event at a time, over spans of
// every size from a single cycle to many periods.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "sound/apu/voices.h"
#include "sound/sound_state.h"

namespace brimtone {
namespace {

// The noise one event at a time: a slice up to the timer's expiry sounds the
// output bit, and each expiry reloads the timer and shifts the register.
void ModelNoise(NoiseChannel& noise, uint32_t n) {
  if (noise.lengthCounter == 0) return;
  const int32_t left = noise.tableLeft[noise.volume];
  const int32_t right = noise.tableRight[noise.volume];
  while (n != 0) {
    const uint32_t c = TimerSlice(noise.timer, n);
    if (noise.outputBit) {
      noise.sumLeft += static_cast<int32_t>(c) * left;
      noise.sumRight += static_cast<int32_t>(c) * right;
    }
    noise.timer -= static_cast<int32_t>(c);
    n -= c;
    if (noise.timer <= 0) {
      noise.timer += noise.period;
      uint32_t shifted = (static_cast<uint32_t>(noise.shiftRegister) << 1) & 0xFFFF;
      if (((shifted ^ (shifted << noise.tapShift)) & 0x8000) != 0) shifted |= 1;
      noise.shiftRegister = static_cast<uint16_t>(shifted);
      noise.outputBit = (shifted & 0x8000) ? 0 : 1;
    }
  }
}

NoiseChannel Noise(uint16_t period, uint8_t tap, int32_t timer, uint16_t shiftRegister) {
  NoiseChannel noise{};
  noise.period = period;
  noise.tapShift = tap;
  noise.timer = timer;
  noise.shiftRegister = shiftRegister;
  noise.outputBit = 1;
  noise.lengthCounter = 10;
  noise.volume = 9;
  for (int v = 0; v < 16; ++v) {
    noise.tableLeft[v] = static_cast<int16_t>(v * 273);
    noise.tableRight[v] = static_cast<int16_t>(-v * 101);
  }
  return noise;
}

void ExpectSameNoise(const NoiseChannel& got, const NoiseChannel& want) {
  EXPECT_EQ(got.shiftRegister, want.shiftRegister);
  EXPECT_EQ(got.outputBit, want.outputBit);
  EXPECT_EQ(got.timer, want.timer);
  EXPECT_EQ(got.sumLeft, want.sumLeft);
  EXPECT_EQ(got.sumRight, want.sumRight);
}

TEST(VoiceSpanTest, NoiseOverAnySpanMatchesTheEventByEventModel) {
  struct Case {
    uint16_t period;
    uint8_t tap;
    int32_t timer;  // at the start: mid-period, expired, or beyond the period
    uint16_t shiftRegister;
  };
  const Case cases[] = {
      {2, 1, 1, 1},        {6, 1, 6, 1},        {6, 6, 3, 1},       {10, 6, 0, 0x4001},
      {18, 1, -5, 0x7FFF}, {34, 0, 20, 0x1234}, {4070, 1, 9000, 1}, {204, 6, 1, 0xFFFF},
      {6, 1, 6, 0x8000},   {130, 6, 130, 0},
  };
  std::mt19937 random(7);
  auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "period " << c.period << " tap " << int{c.tap});
    NoiseChannel fast = Noise(c.period, c.tap, c.timer, c.shiftRegister);
    NoiseChannel model = fast;
    for (int span = 0; span < 400; ++span) {
      // Mostly sample-sized spans, some long ones, and some of one cycle.
      const uint32_t kinds[] = {1 + below(3), 40 + below(2), below(9000), 0};
      const uint32_t n = kinds[below(4)];
      RenderNoise(fast, n);
      ModelNoise(model, n);
      ExpectSameNoise(fast, model);
      if (::testing::Test::HasFailure()) return;
      fast.sumLeft = fast.sumRight = model.sumLeft = model.sumRight = 0;
      if (span % 50 == 49) {  // a register write between spans: new mode and volume
        fast.tapShift = model.tapShift = fast.tapShift == 1 ? 6 : 1;
        fast.volume = model.volume = static_cast<uint8_t>(below(16));
      }
    }
  }
}

}  // namespace
}  // namespace brimtone
