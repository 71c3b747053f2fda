// The Sunsoft 5B: its two ports, the DAC's curve, the tone and noise
// periods and the envelope's sixteen shapes.
#include "sound/s5b/s5b.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/s5b/s5b_run.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone {
namespace {

// A channel's stretches as the renderer hands them over, neighbours of one
// level joined.
struct Recorder {
  std::vector<std::pair<int32_t, uint32_t>> stretches;  // level, cycles

  void Hold(int32_t left, int32_t right, uint32_t cycles) {
    EXPECT_EQ(left, right);
    if (!stretches.empty() && stretches.back().first == left) {
      stretches.back().second += cycles;
    } else {
      stretches.push_back({left, cycles});
    }
  }
  // The level at each of the cycles.
  std::vector<int32_t> ByCycle() const {
    std::vector<int32_t> levels;
    for (const auto& [level, cycles] : stretches) levels.insert(levels.end(), cycles, level);
    return levels;
  }
};

// A chip from reset whose tables give each level as itself, so that what a
// channel sounds is its 5-bit level.
S5bChip ChipWithLevelTables(std::initializer_list<std::pair<uint8_t, uint8_t>> registers) {
  S5bChip chip{};
  S5bResetChip(chip);
  for (S5bVoice& voice : chip.voice) {
    for (int level = 0; level < kS5bLevels; ++level) {
      voice.tableLeft[level] = voice.tableRight[level] = static_cast<int16_t>(level);
    }
  }
  for (const auto& [reg, value] : registers) S5bWriteRegister(chip, reg, value);
  return chip;
}

std::vector<Recorder> RunChip(S5bChip& chip, uint32_t cycles) {
  std::vector<Recorder> recorders(kS5bChannels);
  Recorder* const sinks[kS5bChannels] = {&recorders[0], &recorders[1], &recorders[2]};
  RunS5b(chip, cycles, sinks);
  return recorders;
}

class S5bPorts : public test::SoundEngineTest {
 protected:
  void SetUp() override { StartEngine(kChipSunsoft5b); }
  // The 5B alone: the DMC's resting level is left out of the mix.
  void StartEngine(int expansion) {
    SoundEngineTest::StartEngine(expansion);
    sound.ChannelEnable[kChDmc] = 0;
  }
};

TEST_F(S5bPorts, TheAddressPortSelectsAndTheDataPortWritesAtExactAddresses) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    int reg;
    uint8_t expected;
  };
  const Case cases[] = {
      {"tone A low", {{0xC000, 0x00}, {0xE000, 0x7F}}, 0, 0x7F},
      {"tone A high keeps 4 bits", {{0xC000, 0x01}, {0xE000, 0xFF}}, 1, 0x0F},
      {"noise period keeps 5 bits", {{0xC000, 0x06}, {0xE000, 0xFF}}, 6, 0x1F},
      {"mixer keeps all", {{0xC000, 0x07}, {0xE000, 0xC5}}, 7, 0xC5},
      {"volume C keeps 5 bits", {{0xC000, 0x0A}, {0xE000, 0xFF}}, 10, 0x1F},
      {"envelope period high", {{0xC000, 0x0C}, {0xE000, 0xAB}}, 12, 0xAB},
      {"shape keeps 4 bits", {{0xC000, 0x0D}, {0xE000, 0xFF}}, 13, 0x0F},
      {"the selection stays", {{0xC000, 0x02}, {0xE000, 0x11}, {0xE000, 0x22}}, 2, 0x22},
      {"the address takes the low nibble only when the high one is 0",
       {{0xC000, 0x04}, {0xE000, 0x33}, {0xC000, 0x14}, {0xE000, 0x44}},
       4,
       0x33},
      {"a lock lasts until an address write with a zero high nibble",
       {{0xC000, 0xF3}, {0xE000, 0x01}, {0xC000, 0x03}, {0xE000, 0x05}},
       3,
       0x05},
      {"beside the ports nothing",
       {{0xC000, 0x05},
        {0xE000, 0x02},
        {0xE001, 0x09},
        {0xF000, 0x09},
        {0xFFFF, 0x09},
        {0xC001, 0x00},
        {0xD000, 0x00},
        {0xDFFF, 0x00},
        {0xE000, 0x07}},
       5,
       0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartEngine(kChipSunsoft5b);
    for (const auto& [address, value] : c.writes) Write(address, value);
    EXPECT_EQ(s5bChip.regs[c.reg], c.expected);
  }
}

TEST_F(S5bPorts, OnlyAFileNamingTheChipWritesIt) {
  const std::pair<int, uint8_t> cases[] = {{0, 0},     {1, 0},     {16, 0},    {0x1F, 0},
                                           {32, 0x0F}, {33, 0x0F}, {48, 0x0F}, {0x7F, 0x0F}};
  for (const auto& [expansion, expected] : cases) {
    SCOPED_TRACE(expansion);
    StartEngine(expansion);
    Write(0xC000, 0x08);
    Write(0xE000, 0x0F);
    EXPECT_EQ(s5bChip.regs[8], expected);
  }
}

TEST_F(S5bPorts, SoundResetZeroesTheRegistersAndSilencesTheChip) {
  Write(0xC000, 0x07);
  Write(0xE000, 0x3F);
  Write(0xC000, 0x08);
  Write(0xE000, 0x0F);
  RenderFor(1000);
  EXPECT_NE(Samples().back(), 0);
  SoundReset(kChipSunsoft5b);
  for (const uint8_t value : s5bChip.regs) EXPECT_EQ(value, 0);
  EXPECT_EQ(s5bChip.noiseShift, 1u);
  RenderFor(1000);
  EXPECT_EQ(Samples().back(), 0);
}

// A channel's level, held (tone and noise both off): 2V + 1 on the DAC, whose
// curve falls 1.5 dB a level from the gain at 31; volume 0 is silent.
TEST_F(S5bPorts, TheVolumeIsALevelOnTheLogarithmicCurve) {
  const int32_t gain = s5bChip.voice[0].tableLeft[31];
  EXPECT_EQ(gain, 17314 * 3 / 2);  // the chip's full scale at the program's master volume
  // Levels from the chip's sheet, in 255ths of full scale.
  const std::pair<int, double> sheet[] = {{0, 0},     {1, 0},      {2, 1.7},   {3, 2.0},
                                          {9, 5.7},   {16, 19.1},  {17, 22.7}, {24, 76.1},
                                          {25, 90.5}, {30, 214.6}, {31, 255.0}};
  for (const auto& [level, of255] : sheet) {
    EXPECT_NEAR(s5bChip.voice[0].tableLeft[level] * 255.0 / gain, of255, 0.06) << level;
  }
  for (int level = 3; level < kS5bLevels; ++level) {
    const double step = 20 * std::log10(static_cast<double>(s5bChip.voice[1].tableLeft[level]) /
                                        s5bChip.voice[1].tableLeft[level - 1]);
    EXPECT_NEAR(step, 1.5, 0.15) << level;
  }
  Write(0xC000, 0x07);
  Write(0xE000, 0x3F);
  for (const int volume : {0, 1, 8, 12, 15}) {
    SCOPED_TRACE(volume);
    Write(0xC000, 0x09);
    Write(0xE000, static_cast<uint8_t>(volume));
    RenderFor(2000);
    EXPECT_EQ(Samples().back(), volume == 0 ? 0 : s5bChip.voice[1].tableLeft[2 * volume + 1]);
  }
}

// Each shape from its $0D write, with an envelope period of 1 (a step every
// 16 cycles): the level at steps 0, 1 and 31 of the first ramp, the first,
// second and last of the second, and the first of the third and fourth.
TEST(S5bEnvelope, EachShapeRampsThenHoldsOrRepeats) {
  constexpr int kSteps[] = {0, 1, 31, 32, 33, 63, 64, 96};
  struct Case {
    uint8_t shape;
    int levels[8];
  };
  const Case cases[] = {
      {0x00, {31, 30, 0, 0, 0, 0, 0, 0}},     {0x01, {31, 30, 0, 0, 0, 0, 0, 0}},
      {0x02, {31, 30, 0, 0, 0, 0, 0, 0}},     {0x03, {31, 30, 0, 0, 0, 0, 0, 0}},
      {0x04, {0, 1, 31, 0, 0, 0, 0, 0}},      {0x05, {0, 1, 31, 0, 0, 0, 0, 0}},
      {0x06, {0, 1, 31, 0, 0, 0, 0, 0}},      {0x07, {0, 1, 31, 0, 0, 0, 0, 0}},
      {0x08, {31, 30, 0, 31, 30, 0, 31, 31}}, {0x09, {31, 30, 0, 0, 0, 0, 0, 0}},
      {0x0A, {31, 30, 0, 0, 1, 31, 31, 0}},   {0x0B, {31, 30, 0, 31, 31, 31, 31, 31}},
      {0x0C, {0, 1, 31, 0, 1, 31, 0, 0}},     {0x0D, {0, 1, 31, 31, 31, 31, 31, 31}},
      {0x0E, {0, 1, 31, 31, 30, 0, 0, 31}},   {0x0F, {0, 1, 31, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    // Channel B follows the envelope, its tone and noise off.
    S5bChip chip = ChipWithLevelTables({{7, 0x3F}, {9, 0x10}, {11, 1}, {12, 0}, {13, c.shape}});
    const std::vector<int32_t> levels = RunChip(chip, 16 * 130)[1].ByCycle();
    ASSERT_EQ(levels.size(), 16u * 130);
    for (int i = 0; i < 8; ++i) {
      const int step = kSteps[i];
      // Every cycle of the step at that level.
      for (int cycle = 16 * step; cycle < 16 * step + 16; ++cycle) {
        ASSERT_EQ(levels[static_cast<size_t>(cycle)], c.levels[i]) << "step " << step;
      }
    }
  }
}

// The envelope's period is 16-bit, each step 16 x period cycles; writing the
// shape restarts it even mid-ramp.
TEST(S5bEnvelope, AStepLastsSixteenTimesThePeriodAndAShapeWriteRestarts) {
  S5bChip chip = ChipWithLevelTables({{7, 0x3F}, {8, 0x10}, {11, 0x2C}, {12, 0x01}, {13, 0x0D}});
  std::vector<Recorder> run = RunChip(chip, 16 * 300 * 5);
  const auto& rising = run[0].stretches;
  ASSERT_EQ(rising.size(), 5u);
  for (int level = 0; level < 5; ++level) {
    EXPECT_EQ(rising[static_cast<size_t>(level)], std::make_pair(level, 16u * 300)) << level;
  }
  S5bWriteRegister(chip, 13, 0x0B);
  run = RunChip(chip, 16 * 300 + 1);
  EXPECT_EQ(run[0].stretches.front(), std::make_pair(31, 16u * 300));
  EXPECT_EQ(run[0].stretches.back().first, 30);
}

// A square whose half period is 16 x period cycles, a period of 0 counting as
// 1; from reset the tone starts low.
TEST(S5bTone, HalfAPeriodIsSixteenCyclesAPeriodStep) {
  struct Case {
    uint16_t period;
    uint32_t halfPeriod;
  };
  for (const Case c : {Case{0, 16}, Case{1, 16}, Case{2, 32}, Case{127, 2032}, Case{4095, 65520}}) {
    SCOPED_TRACE(c.period);
    S5bChip chip = ChipWithLevelTables({{7, 0x3B},  // tone C alone
                                        {4, static_cast<uint8_t>(c.period & 0xFF)},
                                        {5, static_cast<uint8_t>(c.period >> 8)},
                                        {10, 0x0F}});
    const std::vector<Recorder> run = RunChip(chip, 9 * c.halfPeriod);
    const auto& stretches = run[2].stretches;
    ASSERT_EQ(stretches.size(), 9u);
    for (size_t k = 0; k < stretches.size(); ++k) {
      EXPECT_EQ(stretches[k], std::make_pair(k % 2 == 0 ? 0 : 31, c.halfPeriod)) << k;
    }
    EXPECT_TRUE(run[0].stretches ==
                (std::vector<std::pair<int32_t, uint32_t>>{{0, 9 * c.halfPeriod}}));
  }
}

TEST(S5bTone, APeriodShortenedBelowTheCountFlipsOnTheNextTick) {
  S5bChip chip = ChipWithLevelTables({{7, 0x3E}, {0, 100}, {8, 0x0F}});
  RunChip(chip, 16 * 50 + 5);  // 50 ticks counted, 11 cycles to the next
  S5bWriteRegister(chip, 0, 10);
  const std::vector<Recorder> run = RunChip(chip, 11 + 160 + 1);
  const auto& stretches = run[0].stretches;
  ASSERT_EQ(stretches.size(), 3u);
  EXPECT_EQ(stretches[0], std::make_pair(0, 11u));
  EXPECT_EQ(stretches[1], std::make_pair(15 * 2 + 1, 160u));
}

// The mixer's bits are tone and noise disables: with both on, a channel
// sounds where its tone and the noise are both high, as the same chip with
// one of them off shows.
TEST(S5bMixer, ToneAndNoiseTogetherSoundWhereBothAreHigh) {
  auto levels = [](uint8_t mixer) {
    S5bChip chip = ChipWithLevelTables({{7, mixer}, {0, 3}, {6, 2}, {8, 0x0F}});
    return RunChip(chip, 20000)[0].ByCycle();
  };
  const std::vector<int32_t> both = levels(0x36), tone = levels(0x3E), noise = levels(0x37);
  const std::vector<int32_t> neither = levels(0x3F);
  ASSERT_EQ(both.size(), 20000u);
  int sounding = 0;
  for (size_t i = 0; i < both.size(); ++i) {
    ASSERT_EQ(both[i], std::min(tone[i], noise[i])) << i;
    ASSERT_EQ(neither[i], 31) << i;
    sounding += both[i] != 0;
  }
  EXPECT_GT(sounding, 2000);
  EXPECT_LT(sounding, 8000);
}

// The noise's 17-bit register runs through 131071 states; a new bit comes
// every 32 x period cycles.
TEST(S5bNoise, TheRegisterRepeatsAfter131071ShiftsAndShiftsEvery32PeriodCycles) {
  S5bChip chip{};
  S5bResetChip(chip);
  uint32_t shifts = 0;
  do {
    S5bShiftNoise(chip);
    ++shifts;
  } while (chip.noiseShift != 1 && shifts < 200000);
  EXPECT_EQ(shifts, 131071u);

  for (const int period : {0, 1, 5, 31}) {
    SCOPED_TRACE(static_cast<int>(period));
    const uint32_t bitCycles = 32u * (period == 0 ? 1u : static_cast<uint32_t>(period));
    // Noise on channel A alone, its tone off.
    S5bChip noisy = ChipWithLevelTables({{7, 0x37}, {6, static_cast<uint8_t>(period)}, {8, 0x0F}});
    const std::vector<Recorder> run = RunChip(noisy, 400 * bitCycles);
    const auto& stretches = run[0].stretches;
    ASSERT_GT(stretches.size(), 100u);
    for (size_t k = 0; k + 1 < stretches.size(); ++k) {
      EXPECT_EQ(stretches[k].second % bitCycles, 0u) << k;
    }
  }
}

// Unheard, the noise is moved on many shifts at once: to the same register
// as shifting it one noise clock at a time.
TEST(S5bNoise, ALongRunUnheardEndsWhereShortRunsDo) {
  for (const uint32_t cycles : {32u * 47, 32u * 48, 32u * 1000 + 5, 32u * 131071 + 32u * 77}) {
    SCOPED_TRACE(cycles);
    S5bChip once = ChipWithLevelTables({{6, 1}});
    S5bChip steps = once;
    RunChip(once, cycles);
    for (uint32_t done = 0; done < cycles; done += 16) RunChip(steps, std::min(16u, cycles - done));
    S5bPayNoise(once);
    S5bPayNoise(steps);
    EXPECT_EQ(once.noiseShift, steps.noiseShift);
    EXPECT_EQ(once.noiseOut, steps.noiseOut);
    EXPECT_EQ(once.noiseCount, steps.noiseCount);
  }
}

}  // namespace
}  // namespace brimtone
