/*
 * Runs the VRC6 voices one CPU cycle at a time and compares the exact levels they mix to. A case
 * usually starts with FreshVrc6, sends its register writes through Apply and collects levels with
 * LevelsPerCycle, which pairs each RenderVrc6 with a MixVrc6. The voices live in the global
 * vrc6Voices, so phase, timers and registers carry over between runs until FreshVrc6 clears them.
 * The gains are picked to make table steps of 100, which lets expected levels be worked out by
 * hand.
 */
#include "sound/vrc6/vrc6_voices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sound/vrc6/vrc6.h"

namespace brimtone {
namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// Pulse tables step by 100 per volume unit, the sawtooth's by 100 per level.
constexpr int16_t kPulseGain = 1500;
constexpr int16_t kSawGain = 3100;

// Indexed by channel number, the same numbering BuildVrc6Tables takes: 5 is pulse 1 and 7 is the
// sawtooth.
const uint8_t kAllEnabled[19] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Power-on state with known gains on both sides.
void FreshVrc6(int16_t rightScale = 1) {
  // Vrc6Reset alone keeps the sawtooth's rate and period, so without this clear a case would
  // inherit registers from the one before. It wipes the gain tables too, so they must be built
  // after it.
  vrc6Voices = {};
  BuildVrc6Tables(5, kPulseGain, static_cast<int16_t>(kPulseGain * rightScale));
  BuildVrc6Tables(6, kPulseGain, static_cast<int16_t>(kPulseGain * rightScale));
  BuildVrc6Tables(7, kSawGain, static_cast<int16_t>(kSawGain * rightScale));
  Vrc6Reset();
}

void Apply(const Writes& writes) {
  for (const auto& [address, value] : writes) Vrc6Write(address, value);
}

// The mixed mono level of every cycle, one cycle per output sample.
std::vector<int32_t> LevelsPerCycle(int cycles) {
  std::vector<int32_t> levels;
  for (int i = 0; i < cycles; ++i) {
    // Render adds this cycle to the voices' sums; the mix then takes them with divisor 1, so the
    // level is undivided, and empties them for the next cycle.
    RenderVrc6(1);
    int32_t left = 0, right = 0;
    MixVrc6(1, kAllEnabled, false, left, right);
    levels.push_back(left);
  }
  return levels;
}

// '+' or '-' per duty step, reading the first cycle of each step.
std::string PulseShape(const std::vector<int32_t>& levels, int cyclesPerStep) {
  std::string shape;
  for (size_t i = 0; i < levels.size(); i += cyclesPerStep) {
    // Any other level, including the 0 of a silent voice, becomes '?' and so fails the comparison
    // with an expected shape.
    shape += levels[i] == kPulseGain ? '+' : levels[i] == -kPulseGain ? '-' : '?';
  }
  return shape;
}

// The duty sits in bits 6-4: 0x3F holds 3, so four steps of sixteen are high. Listening begins at
// step 1, so steps 1 to 3 open the string and step 0 closes it.
TEST(Vrc6Pulse, DutyGivesDutyPlusOneHighStepsOfSixteen) {
  // Power-on timer 0 reloads at once, so the first step heard is step 1.
  struct Case {
    uint8_t control;
    const char* shape;
  } cases[] = {
      {0x0F, "---------------+"},
      {0x3F, "+++------------+"},
      {0x7F, "+++++++--------+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    FreshVrc6();
    Apply({{0x9000, c.control}, {0x9001, 0x01}, {0x9002, 0x80}});
    const std::vector<int32_t> levels = LevelsPerCycle(64);
    // PulseShape reads only the first cycle of each step; this checks that the second cycle of the
    // 2-cycle step has the same level.
    for (size_t i = 0; i < levels.size(); i += 2) EXPECT_EQ(levels[i], levels[i + 1]) << i;
    EXPECT_EQ(PulseShape(levels, 2), std::string(c.shape) + c.shape);
  }
}

TEST(Vrc6Pulse, StepLastsPeriodPlusOneCycles) {
  FreshVrc6();
  // Pulse 2 at duty 7, period $102: each half of the wave is 8 * 259 cycles.
  Apply({{0xA000, 0x7F}, {0xA001, 0x02}, {0xA002, 0x81}});
  // Period $102 is 258, so a step is 259 cycles. If steps were one cycle longer, the seven high
  // ones would last 1820 cycles and the reading at 7 * 259 = 1813 would still be '+'.
  const std::vector<int32_t> levels = LevelsPerCycle(16 * 259 + 1);
  EXPECT_EQ(PulseShape(levels, 259),
            "+++++++--------+"
            "+");
}

TEST(Vrc6Pulse, SilentCasesAddNothing) {
  struct Case {
    const char* name;
    Writes writes;
  } cases[] = {
      {"period 0 while enabled", {{0x9000, 0x7F}, {0x9001, 0x00}, {0x9002, 0x80}}},
      {"enable bit clear", {{0x9000, 0x7F}, {0x9001, 0x10}, {0x9002, 0x00}}},
      {"disabled by a later high-byte write",
       {{0x9000, 0x7F}, {0x9001, 0x10}, {0x9002, 0x80}, {0x9002, 0x70}}},
      {"volume 0", {{0x9000, 0x70}, {0x9001, 0x10}, {0x9002, 0x80}}},
      {"sawtooth rate 0", {{0xB000, 0x00}, {0xB001, 0x01}, {0xB002, 0x80}}},
      {"sawtooth period 0", {{0xB000, 0x3F}, {0xB001, 0x00}, {0xB002, 0x80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshVrc6();
    Apply(c.writes);
    // A pulse that is sounding gives plus or minus its volume's level, even on low steps, so a run
    // of zeros means silence and not the low half of a wave.
    EXPECT_EQ(LevelsPerCycle(100), std::vector<int32_t>(100, 0));
  }
}

TEST(Vrc6Pulse, PhaseHoldsWhileSilencedOrDigitized) {
  const Writes start = {{0x9000, 0x7F}, {0x9001, 0x01}, {0x9002, 0x80}};
  FreshVrc6();
  Apply(start);
  const std::vector<int32_t> reference = LevelsPerCycle(40);

  struct Case {
    const char* name;
    Writes pause;
    Writes resume;
  } cases[] = {
      {"digitized", {{0x9000, 0xFF}}, {{0x9000, 0x7F}}},
      {"disabled", {{0x9002, 0x00}}, {{0x9002, 0x80}}},
      {"period 0", {{0x9001, 0x00}}, {{0x9001, 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshVrc6();
    Apply(start);
    // Steps last 2 cycles, so stopping after 7 leaves the timer in the middle of one; the
    // remaining 33 cycles complete the 40 of the reference.
    std::vector<int32_t> levels = LevelsPerCycle(7);
    Apply(c.pause);
    // A wave is 32 cycles, and 1001 is 31 waves plus 9 cycles, so a phase that kept running would
    // resume 9 cycles off.
    RenderVrc6(1001);
    int32_t left = 0, right = 0;
    // Throws away what the pause summed. The digitized case adds 1400 per cycle, which would
    // otherwise land in the first resumed level.
    MixVrc6(1, kAllEnabled, false, left, right);
    Apply(c.resume);
    const std::vector<int32_t> rest = LevelsPerCycle(33);
    levels.insert(levels.end(), rest.begin(), rest.end());
    EXPECT_EQ(levels, reference);
  }
}

TEST(Vrc6Pulse, DigitizedIsTwiceTheDistanceFromVolumeEight) {
  struct Case {
    uint8_t control;
    int32_t level;
  } cases[] = {
      {0xFF, 2 * (1500 - 800)},
      {0xF8, 0},
      {0x80, 2 * (0 - 800)},
      {0x8F, 2 * (1500 - 800)},  // duty bits do not matter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    FreshVrc6();
    Apply({{0x9000, c.control}, {0x9001, 0x01}, {0x9002, 0x80}});
    // Twenty cycles cover ten steps, past the point where a duty 7 pulse would go low, so a
    // constant level shows that the phase plays no part.
    EXPECT_EQ(LevelsPerCycle(20), std::vector<int32_t>(20, c.level));
  }
}

// Rate 0x2A is 42, the largest whose six additions fit in 8 bits: 6 * 42 = 252, and 252 >> 3 = 31,
// the top table entry. The fourteenth clock clears the accumulator instead of adding.
TEST(Vrc6Saw, AccumulatorStepsEveryOtherClockAndClearsAfterFourteen) {
  // Levels are (accumulator >> 3) * 100, one value per clock of 2 cycles; the
  // first clock comes at once from the power-on timer of 0.
  struct Case {
    uint8_t rate;
    std::vector<int32_t> levels;
  } cases[] = {
      {0x08, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 0, 0, 1}},
      // 5R = 315 and 6R = 378 wrap to 59 and 122.
      {0x3F, {0, 7, 7, 15, 15, 23, 23, 31, 31, 7, 7, 15, 15, 0, 0, 7}},
      {0xFF, {0, 7, 7, 15, 15, 23, 23, 31, 31, 7, 7, 15, 15, 0, 0, 7}},  // bits 7-6 ignored
      {0x2A, {0, 5, 5, 10, 10, 15, 15, 21, 21, 26, 26, 31, 31, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    FreshVrc6();
    Apply({{0xB000, c.rate}, {0xB001, 0x01}, {0xB002, 0x80}});
    const std::vector<int32_t> levels = LevelsPerCycle(2 * static_cast<int>(c.levels.size()));
    std::vector<int32_t> perClock;
    for (size_t i = 0; i < levels.size(); i += 2) {
      EXPECT_EQ(levels[i], levels[i + 1]) << i;
      perClock.push_back(levels[i] / 100);
    }
    EXPECT_EQ(perClock, c.levels);
  }
}

TEST(Vrc6Saw, ResetRestartsTheRampButKeepsRateAndPeriod) {
  FreshVrc6();
  Apply({{0xB000, 0x08}, {0xB001, 0x01}, {0xB002, 0x80}});
  LevelsPerCycle(9);  // mid-ramp, mid-clock
  Vrc6Reset();
  // The reset also disabled the voice, so its timer stands still here with one cycle of the
  // interrupted clock left. That cycle is the first of the three zeros expected below.
  EXPECT_EQ(LevelsPerCycle(10), std::vector<int32_t>(10, 0));
  // Only the enable is written again; the 2-cycle clocks and steps of 100 that follow come from
  // the rate and period kept through the reset.
  Vrc6Write(0xB002, 0x80);
  // The clock in progress finishes at 0; the ramp then starts over.
  const std::vector<int32_t> levels = LevelsPerCycle(8);
  EXPECT_EQ(levels, (std::vector<int32_t>{0, 0, 0, 100, 100, 100, 100, 200}));
}

TEST(Vrc6Write, OnlyTheNineExactAddressesAreRegisters) {
  const Writes tune = {{0x9000, 0x3A}, {0x9001, 0x05}, {0x9002, 0x80},
                       {0xA000, 0x5C}, {0xA001, 0x07}, {0xA002, 0x80},
                       {0xB000, 0x11}, {0xB001, 0x03}, {0xB002, 0x80}};
  FreshVrc6();
  Apply(tune);
  const std::vector<int32_t> reference = LevelsPerCycle(300);

  FreshVrc6();
  Apply(tune);
  // A 0 written to a real register would silence its voice through volume, rate, period or enable,
  // so a stray address taken for one would change the levels.
  for (int base : {0x8000, 0x9000, 0xA000, 0xB000, 0xC000, 0xF000}) {
    for (int offset : {0x003, 0x004, 0x100, 0x800, 0xFFF}) {
      Vrc6Write(static_cast<uint16_t>(base + offset), 0x00);
    }
  }
  Vrc6Write(0x8000, 0xFF);
  Vrc6Write(0xC002, 0x00);
  EXPECT_EQ(LevelsPerCycle(300), reference);
}

TEST(Vrc6Mix, DividesEachVoiceOnItsOwnAndClearsEverySum) {
  // Over 5 cycles in one sample: pulse 1 digitized at volume 0 (-1600 left,
  // -3200 right per cycle) and the sawtooth at 0, 0, 100, 100, 100 (right
  // doubled).
  struct Case {
    const char* name;
    bool stereo;
    uint8_t pulseEnable, sawEnable;
    int32_t left, right;
  } cases[] = {
      // -8000 / 7 and 300 / 7 each truncate toward zero before adding.
      {"mono", false, 1, 1, -1142 + 42, 0},
      {"stereo", true, 1, 1, -1142 + 42, -2285 + 85},
      {"pulse disabled", true, 0, 1, 42, 85},
      {"both disabled", true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshVrc6(2);
    Apply({{0x9000, 0x80}, {0x9001, 0x01}, {0x9002, 0x80}});
    Apply({{0xB000, 0x08}, {0xB001, 0x01}, {0xB002, 0x80}});
    RenderVrc6(5);
    uint8_t enable[19] = {};
    enable[5] = c.pulseEnable;
    enable[7] = c.sawEnable;
    int32_t left = 0, right = 0;
    // The divisor is the count passed in, here 7, not the 5 cycles rendered.
    MixVrc6(7, enable, c.stereo, left, right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);

    // Whatever took part, nothing is left over for the next sample.
    Vrc6Write(0x9002, 0x00);
    Vrc6Write(0xB002, 0x00);
    left = right = 0;
    // Nothing is rendered between the two mixes, so a nonzero result could only be a sum the first
    // one left behind; divisor 1 keeps even a small one from rounding away.
    MixVrc6(1, kAllEnabled, true, left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
  }
}

TEST(Vrc6Tables, EachChannelGetsItsOwnTableAndOthersAreIgnored) {
  FreshVrc6();
  BuildVrc6Tables(6, 3000, -3000);
  // Channels 4 and 8 lie just outside the VRC6 range of 5 to 7; had either reached a table, the
  // full-scale entries below would read 1.
  BuildVrc6Tables(4, 1, 1);
  BuildVrc6Tables(8, 1, 1);
  EXPECT_EQ(vrc6Voices.pulse[0].tableLeft[15], kPulseGain);
  EXPECT_EQ(vrc6Voices.pulse[1].tableLeft[15], 3000);
  EXPECT_EQ(vrc6Voices.pulse[1].tableRight[15], -3000);
  // Entries scale linearly with volume: 3000 * 7 / 15 = 1400.
  EXPECT_EQ(vrc6Voices.pulse[1].tableLeft[7], 1400);
  EXPECT_EQ(vrc6Voices.saw.tableLeft[31], kSawGain);
  EXPECT_EQ(vrc6Voices.saw.tableLeft[1], 100);
}

}  // namespace
}  // namespace brimtone
