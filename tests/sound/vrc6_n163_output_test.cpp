// The expansion voices as the player hears them: through SoundReset,
// SoundWrite and SoundRenderTo into 16-bit mono at 44100 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "sound/sound_engine.h"
#include "support/pcm.h"

namespace brimtone {
namespace {

using test::Fundamental;

constexpr double kClock = 1789772.75;
constexpr int kRate = 44100;
constexpr uint32_t kFrame = 29781;

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

struct Output {
  std::vector<int16_t> samples;
  double frequency;  // Hz, 0 when nothing repeats
};

// Plays the writes at cycle 0 of a fresh engine for half a second, as the play
// thread does: one 29781-cycle frame at a time.
Output Play(int expansion, const Writes& writes) {
  SoundInit();
  SoundSetOutputOptions(1.5f, 1, 0);
  SoundSetClocks(0, static_cast<float>(kClock), 7457.5f);
  SoundSetFormat(kRate, 16, 1);
  SoundReset(expansion);
  SoundSetCycle(0);
  for (const auto& [address, value] : writes) SoundWrite(address, value, 0);

  Output out;
  std::vector<uint8_t> buffer(1570);
  uint32_t start = 0;
  for (int frame = 0; frame < 30; ++frame) {
    SoundSetCycle(start);
    SoundSetBuffer(buffer.data(), static_cast<int>(buffer.size()));
    start = static_cast<uint32_t>(SoundRenderTo(kFrame));
    const int bytes = SoundTakeBytes(0);
    for (int i = 0; i + 1 < bytes; i += 2) {
      out.samples.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
  }
  // 30 frames of 733.8 samples on average; the first frame holds the start-up.
  if (out.samples.size() != 22014) return {};
  out.samples.erase(out.samples.begin(), out.samples.begin() + 800);
  out.frequency = Fundamental(out.samples);
  return out;
}

struct Case {
  const char* name;
  int expansion;
  Writes writes;
  double frequency;  // expected, 0 for silence
  int16_t peak, trough;
};

void ExpectOutput(const Case& c) {
  SCOPED_TRACE(c.name);
  const Output out = Play(c.expansion, c.writes);
  ASSERT_FALSE(out.samples.empty()) << "not every frame gave its samples";
  const auto [low, high] = std::minmax_element(out.samples.begin(), out.samples.end());
  EXPECT_EQ(*high, c.peak);
  EXPECT_EQ(*low, c.trough);
  if (c.frequency == 0) {
    EXPECT_EQ(out.frequency, 0);
  } else {
    EXPECT_NEAR(out.frequency, c.frequency, c.frequency * 0.001);
  }
}

TEST(Vrc6Output, HeldNotesSoundAtThePitchOfTheirPeriod) {
  // Full scale 4096 (16384 for the sawtooth) times master volume 1.5.
  const Case cases[] = {
      {"pulse 1, period 253, square wave",
       1,
       {{0x9000, 0x7F}, {0x9001, 0xFD}, {0x9002, 0x80}},
       kClock / (16 * 254),
       6144,
       -6144},
      {"pulse 2, period $1FC, duty 3",
       1,
       {{0xA000, 0x3F}, {0xA001, 0xFC}, {0xA002, 0x81}},
       kClock / (16 * 509),
       6144,
       -6144},
      {"sawtooth, period 253, rate 42",
       1,
       {{0xB000, 0x2A}, {0xB001, 0xFD}, {0xB002, 0x80}},
       kClock / (14 * 254),
       24576,
       0},
      {"pulse at half volume",
       1,
       {{0x9000, 0x77}, {0x9001, 0xFD}, {0x9002, 0x80}},
       kClock / (16 * 254),
       6144 * 7 / 15,
       -(6144 * 7 / 15)},
      {"no VRC6 in the file", 0, {{0x9000, 0x7F}, {0x9001, 0xFD}, {0x9002, 0x80}}, 0, 0, 0},
  };
  for (const Case& c : cases) ExpectOutput(c);
}

// Voice 7 alone or among silent others, at volume 15 on a square wave: RAM
// bytes 0-7 hold sample 15, bytes 8-15 sample 0 (-6169 and 5398 at gain 12288).
Writes N163Voice7(uint32_t frequency, uint8_t lengthBits, uint8_t waveAddress,
                  int voiceCountMinusOne) {
  Writes writes = {{0xF800, 0x80}};
  for (int i = 0; i < 16; ++i) writes.push_back({0x4800, i < 8 ? 0xFF : 0x00});
  const uint8_t registers[8] = {
      static_cast<uint8_t>(frequency & 0xFF),
      0,
      static_cast<uint8_t>((frequency >> 8) & 0xFF),
      0,
      static_cast<uint8_t>(lengthBits | ((frequency >> 16) & 3)),
      0,
      waveAddress,
      static_cast<uint8_t>((voiceCountMinusOne << 4) | 15),
  };
  writes.push_back({0xF800, 0x80 | 0x78});
  for (uint8_t value : registers) writes.push_back({0x4800, value});
  return writes;
}

TEST(N163Output, HeldNotesSoundAtThePitchOfTheirFrequency) {
  // One voice steps every 983040 * voices / frequency cycles.
  const Case cases[] = {
      {"one voice, 32 samples", 16, N163Voice7(15000, 0xE0, 0, 0), kClock * 15000 / (983040.0 * 32),
       5398, -6169},
      {"two voices slow it down", 16, N163Voice7(15000, 0xE0, 0, 1),
       kClock * 15000 / (983040.0 * 2 * 32), 5398, -6169},
      // Nibbles 14-17: two of sample 15, then two of sample 0.
      {"4 samples", 16, N163Voice7(2000, 0xFC, 14, 0), kClock * 2000 / (983040.0 * 4), 5398, -6169},
      {"frequency bits 17-16", 16, N163Voice7(0x10000, 0xE0, 0, 7),
       kClock * 0x10000 / (983040.0 * 8 * 32), 5398, -6169},
      {"no Namco 163 in the file", 1, N163Voice7(15000, 0xE0, 0, 0), 0, 0, 0},
  };
  for (const Case& c : cases) ExpectOutput(c);
}

}  // namespace
}  // namespace brimtone
