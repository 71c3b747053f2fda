// The VRC7 as the engine drives it: its ports at their exact addresses, the
// cartridge's sound reset, and its channels' levels in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/vrc7/vrc7_voices.h"
#include "support/pcm.h"

namespace brimtone::test {
namespace {

class Vrc7EngineTest : public SoundEngineTest {
 protected:
  void Start(int expansion) {
    vrc7Voices = Vrc7Voices{};
    StartEngine(expansion);
    // The DMC's resting level, -12288 at level 0, left out with the rest
    // of the 2A03.
    for (int channel = kChSquare1; channel <= kChDmc; ++channel) sound.ChannelEnable[channel] = 0;
  }
  // A register written through the ports, the pacing the chip asks for
  // between the writes.
  void Fm(uint8_t reg, uint8_t value) {
    SoundWrite(kVrc7AddressPort, reg, sound.currentCycle + 6);
    SoundWrite(kVrc7DataPort, value, sound.currentCycle + 42);
  }
  // A pure sine on channel k: a silent modulator, an instant attack, held.
  void Sine(int k, uint16_t fnum, uint8_t block) {
    const uint8_t patch[8] = {0x20, 0x21, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00};
    for (uint8_t reg = 0; reg < 8; ++reg) Fm(reg, patch[reg]);
    Fm(static_cast<uint8_t>(0x30 + k), 0x00);
    Fm(static_cast<uint8_t>(0x10 + k), static_cast<uint8_t>(fnum));
    Fm(static_cast<uint8_t>(0x20 + k), static_cast<uint8_t>(0x10 | block << 1 | fnum >> 8));
  }
  static std::pair<int16_t, int16_t> Extremes(const std::vector<int16_t>& samples) {
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    return {*low, *high};
  }
};

// Only $9010 selects and only $9030 writes, on any file naming the VRC7,
// alone or with other chips (3: with the VRC6).
TEST_F(Vrc7EngineTest, PortsDecodeAtTheirExactAddressesOnly) {
  struct Case {
    int expansion;
    uint16_t select, data;
    uint8_t instrument, volume, custom0;  // after selecting $30 and writing $5A
  } cases[] = {
      {2, 0x9010, 0x9030, 5, 10, 0},   {2, 0x9011, 0x9030, 0, 0, 0x5A},
      {2, 0xA010, 0x9030, 0, 0, 0x5A}, {2, 0x9810, 0x9030, 0, 0, 0x5A},
      {2, 0x9010, 0x9031, 0, 0, 0},    {2, 0x9010, 0x9020, 0, 0, 0},
      {2, 0x9010, 0xB030, 0, 0, 0},    {2, 0x9010, 0x8030, 0, 0, 0},
      {1, 0x9010, 0x9030, 0, 0, 0},    {0, 0x9010, 0x9030, 0, 0, 0},
      {3, 0x9010, 0x9030, 5, 10, 0},   {16, 0x9010, 0x9030, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expansion << " " << std::hex << c.select << " " << c.data);
    Start(c.expansion);
    SoundWrite(c.select, 0x30, 10);
    SoundWrite(c.data, 0x5A, 60);
    SoundRenderTo(200);
    const Vrc7Chip& chip = vrc7Voices.chip;
    EXPECT_EQ(chip.channel[0].instrument, c.instrument);
    EXPECT_EQ(chip.channel[0].volume, c.volume);
    EXPECT_EQ(chip.custom[0], c.custom0);
  }
}

// At its loudest a channel swings to the ends of its table, centred on 0
// with a full scale of 35760, 104 per output step at the program's gain.
TEST_F(Vrc7EngineTest, ALoudestSineSwingsToTheEndsOfItsTable) {
  Start(2);
  Sine(3, 256, 2);  // 97 Hz: a cycle every 512 chip samples
  RenderFor(10 * kFrame);
  SoundTakeBytes(1);
  RenderFor(4 * kFrame);
  const auto [low, high] = Extremes(Samples());
  constexpr int kGain = 35760 * 3 / 2;
  EXPECT_GE(high, 26600);
  EXPECT_LE(high, 255 * kGain / 512);
  EXPECT_LE(low, -26600);
  EXPECT_GE(low, -255 * kGain / 512);
  // Channel 23 (the chip's channel 3) left out of the mix: silence.
  sound.ChannelEnable[kChVrc7First + 3] = 0;
  SoundTakeBytes(1);
  RenderFor(kFrame);
  EXPECT_EQ(Extremes(Samples()), std::make_pair(int16_t{0}, int16_t{0}));
}

// The chip keeps its own clock: on the PAL CPU clock a chip sample is 33.44
// CPU cycles, and a note keeps its pitch.
TEST_F(Vrc7EngineTest, ANoteKeepsItsPitchOnThePalClock) {
  const double expected = 3579545.0 / 72 * 256 * 16 / (1 << 19);  // 388.4 Hz
  for (const float clock : {kNtscClock, 1662607.0f}) {
    SCOPED_TRACE(clock);
    Start(2);
    SoundSetClocks(0, clock, 7457.5f);
    Sine(0, 256, 4);
    RenderFor(4 * kFrame);
    SoundTakeBytes(1);
    RenderFor(30 * kFrame);
    EXPECT_NEAR(Fundamental(Samples()), expected, expected * 0.0005);
  }
}

// $E000 bit 6 silences the chip and clears its registers; while it is set,
// the ports are ignored. The register's other bits leave the sound alone.
// Like every write, the reset is heard from the chip's next sample on.
TEST_F(Vrc7EngineTest, TheSoundResetSilencesAndHoldsTheChip) {
  Start(2);
  Sine(0, 256, 4);
  SoundWrite(kVrc7ControlPort, 0x83, sound.currentCycle + 100);  // mirroring, WRAM bits
  RenderFor(4 * kFrame);
  SoundTakeBytes(1);
  RenderFor(kFrame);
  EXPECT_GT(Extremes(Samples()).second, 6000);

  SoundWrite(kVrc7ControlPort, 0x40, sound.currentCycle + 10);
  Fm(0x30, 0x5A);
  RenderFor(2 * kVrc7CyclesPerTick);  // the sample holding the reset's cycle
  SoundTakeBytes(1);
  RenderFor(kFrame);
  EXPECT_EQ(Extremes(Samples()), std::make_pair(int16_t{0}, int16_t{0}));
  EXPECT_EQ(vrc7Voices.chip.channel[0].keyOn, 0);
  EXPECT_EQ(vrc7Voices.chip.channel[0].instrument, 0);
  EXPECT_EQ(vrc7Voices.chip.custom[1], 0);

  SoundWrite(kVrc7ControlPort, 0x00, sound.currentCycle + 10);
  Sine(0, 256, 4);
  RenderFor(4 * kFrame);
  SoundTakeBytes(1);
  RenderFor(kFrame);
  EXPECT_GT(Extremes(Samples()).second, 6000);
}

}  // namespace
}  // namespace brimtone::test
