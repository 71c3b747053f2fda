/*
 * Drives the Namco 163 emulation directly, without the sound engine around it, through its address
 * port $F800 and data port $4800. A typical test builds a fresh chip, pokes a wave and voice
 * registers into its RAM, then renders and mixes one cycle at a time. The levels are reduced to
 * the sample values played or to the cycles at which the sign flips, and compared with hand-worked
 * lists. The chip state is one global, n163Chip, so a test has to clear it before anything else.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/n163/n163.h"
#include "sound/n163/n163_chip.h"

namespace brimtone {
namespace {

constexpr float kNtscClock = 1789772.75f;
constexpr int16_t kGain = 12288;
// At the NTSC clock one voice steps every 983040 / frequency cycles.
constexpr uint32_t kFortyCycles = 24576;

const uint8_t kAllEnabled[19] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Returns the global chip to a known state. The assignment wipes the clock and the volume tables
// as well, so both have to be set up again before a voice can sound, and the reset that comes last
// must leave them in place. A different right gain tells the two sides apart in stereo.
void FreshN163(int16_t gainRight = kGain) {
  n163Chip = {};
  SetN163Clock(kNtscClock);
  for (int k = 0; k < 8; ++k) BuildN163Tables(k, kGain, gainRight);
  N163Reset();
}

// Bit 7 of the address is left clear by the callers, so the port does not advance and stays at
// this address after the write.
void Poke(uint8_t address, uint8_t value) {
  N163Write(0xF800, address);
  N163Write(0x4800, value);
}

// Voice k's registers; for voice 7 the volume byte also holds the voice count.
void SetVoice(int k, uint32_t frequency, uint8_t lengthBits, uint8_t waveAddress, uint8_t volume,
              int voiceCountMinusOne) {
  const auto base = static_cast<uint8_t>(0x40 + 8 * k);
  Poke(base, frequency & 0xFF);
  Poke(base + 2, (frequency >> 8) & 0xFF);
  // One byte holds the length in bits 7-2 and frequency bits 17-16 below it: frequency $30000 with
  // length $E0 gives $E3.
  Poke(base + 4, static_cast<uint8_t>((lengthBits & 0xFC) | ((frequency >> 16) & 3)));
  Poke(base + 6, waveAddress);
  if (k != 7) Poke(base + 7, volume);
  // The voice count lives in $7F whichever voice is set, so this write also puts voice 7 at volume
  // 15 when k is another voice. Where both are used, set voice 7 last to give it a volume of its
  // own.
  Poke(0x7F, static_cast<uint8_t>((voiceCountMinusOne << 4) | (k == 7 ? volume : 15)));
}

void FillWave(uint8_t first, uint8_t last, uint8_t (*byteAt)(int)) {
  for (int b = first; b <= last; ++b) Poke(static_cast<uint8_t>(b), byteAt(b));
}

// The mixed mono level of every cycle, one cycle per output sample.
std::vector<int32_t> LevelsPerCycle(int cycles) {
  std::vector<int32_t> levels;
  for (int i = 0; i < cycles; ++i) {
    // Mixing after each single cycle with a divisor of 1 gives that cycle's undivided level, and
    // since the mix clears the sums, nothing carries over into the next entry.
    RenderN163(1);
    int32_t left = 0, right = 0;
    MixN163(1, kAllEnabled, false, left, right);
    levels.push_back(left);
  }
  return levels;
}

// The samples of a full-volume voice that steps slowly: runs of one level
// longer than the odd blended cycle at a step, mapped back to 0-15.
std::vector<int> Samples(const std::vector<int32_t>& levels) {
  std::vector<int> samples;
  for (size_t i = 0; i < levels.size();) {
    size_t end = i;
    while (end < levels.size() && levels[end] == levels[i]) ++end;
    if (end - i >= 3) {
      // The level is looked up in voice 0's volume-15 row, which serves for the other voices
      // because FreshN163 gives them equal gains. A level not in the row yields -1. Two equal
      // neighbours in a wave would merge into one run, so waves used here must change at each
      // step.
      int sample = -1;
      for (int s = 0; s < 16; ++s) {
        if (n163Chip.tableLeft[0][15 * 16 + s] == levels[i]) sample = s;
      }
      samples.push_back(sample);
    }
    i = end;
  }
  return samples;
}

// Cycles at which a wave alternating between samples 0 and 15 changes sign.
std::vector<int> Flips(const std::vector<int32_t>& levels) {
  std::vector<int> flips;
  for (size_t i = 1; i < levels.size(); ++i) {
    if ((levels[i] < 0) != (levels[i - 1] < 0)) flips.push_back(static_cast<int>(i));
  }
  return flips;
}

// A step can fall between two cycles, so a flip may be one cycle off. The size check returns
// first, which keeps the loop from reading past the shorter list.
void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected) {
  ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << "flip " << i << " at " << actual[i];
  }
}

// The low nibble plays first, so even positions hold 0 and odd ones 15, and each step flips the
// sign.
uint8_t Alternating(int) { return 0xF0; }

TEST(N163Wave, LengthAndStartChooseTheSamplesPlayed) {
  // Nibble n of bytes 0-63 holds (n + 1) & 15, low nibble first; byte 64
  // (voice 0's idle register) is $98, and byte 127 is voice 7's volume
  // register, $0F, so its nibbles are 15 then 0. The first step comes
  // at once from position 0 at byte 0, before any wrap reaches the start.
  struct Case {
    const char* name;
    uint8_t lengthBits, waveAddress;
    std::vector<int> samples;
  } cases[] = {
      {"4 samples", 0xFC, 0x00, {2, 3, 4, 1, 2, 3, 4, 1, 2}},
      {"bits 7-5 do not count", 0x1C, 0x00, {2, 3, 4, 1, 2, 3, 4, 1, 2}},
      {"8 samples", 0x18, 0x00, {2, 3, 4, 5, 6, 7, 8, 1, 2}},
      {"32 samples", 0xE0, 0x00, {2, 3, 4, 5, 6, 7, 8, 9,  10, 11, 12, 13, 14, 15, 0, 1, 2,
                                  3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,  1, 2}},
      {"start in a low nibble", 0xFC, 0x08, {2, 3, 4, 9, 10, 11, 12, 9, 10}},
      {"start in a high nibble", 0xFC, 0x09, {2, 3, 4, 10, 11, 12, 13, 10, 11}},
      {"run on into the register area", 0xFC, 0x7E, {2, 3, 4, 15, 0, 8, 9, 15, 0}},
      {"wrap from byte 127 to byte 0", 0xFC, 0xFE, {2, 3, 4, 15, 0, 1, 2, 15, 0}},
  };
  // The length is 32 - (lengthBits & $1C), so $18 plays 8 samples. The wave address counts
  // nibbles: with 8, positions 1 to 3 play from byte 0, then the wrap lands in byte 4, which holds
  // 9 and 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshN163();
    FillWave(0, 0x3F, [](int b) {
      return static_cast<uint8_t>((((2 * b + 2) & 15) << 4) | ((2 * b + 1) & 15));
    });
    Poke(0x40, 0x98);
    SetVoice(7, kFortyCycles, c.lengthBits, c.waveAddress, 15, 0);
    const auto steps = static_cast<int>(c.samples.size());
    // Half of the last step is left out: nine samples take 340 cycles, so the ninth has a run of
    // 20 and a tenth does not begin.
    EXPECT_EQ(Samples(LevelsPerCycle(40 * steps - 20)), c.samples);
  }
}

TEST(N163Timing, ActiveVoicesSlowEachOtherDownByTheirCount) {
  struct Case {
    const char* name;
    int voiceCountMinusOne, voice;
    uint32_t frequency;
    float clock;
    double period;
  } cases[] = {
      {"one voice", 0, 7, kFortyCycles, kNtscClock, 40},
      {"two voices", 1, 7, kFortyCycles, kNtscClock, 80},
      {"eight voices", 7, 7, kFortyCycles, kNtscClock, 320},
      {"lowest voice of eight", 7, 0, kFortyCycles, kNtscClock, 320},
      {"frequency in bits 17-16", 0, 7, 0x30000, kNtscClock, 5},
      {"double clock, same pitch in seconds", 0, 7, kFortyCycles, 2 * kNtscClock, 80},
      {"clock 0 is ignored", 0, 7, kFortyCycles, 0.0f, 40},
      {"negative clock is ignored", 0, 7, kFortyCycles, -5.0f, 40},
  };
  // The period is 983040 / frequency, times the number of active voices, scaled by clock / NTSC
  // clock: 40 * 8 = 320 for eight voices. The two ignored clocks leave the NTSC one that FreshN163
  // set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshN163();
    SetN163Clock(c.clock);
    FillWave(0, 0x3F, Alternating);
    SetVoice(c.voice, c.frequency, 0xE0, 0x00, 15, c.voiceCountMinusOne);
    std::vector<int> expected;
    for (int j = 1; j <= 10; ++j) expected.push_back(static_cast<int>(std::lround(j * c.period)));
    ExpectNear(Flips(LevelsPerCycle(static_cast<int>(10.5 * c.period))), expected);
  }
}

TEST(N163Timing, InactiveOrFrequencyZeroVoicesAddNothing) {
  struct Case {
    const char* name;
    int voiceCountMinusOne, voice;
    uint32_t frequency;
  } cases[] = {
      {"voice 6 with one voice active", 0, 6, kFortyCycles},
      {"voice 0 with seven voices active", 6, 0, kFortyCycles},
      {"frequency 0", 0, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshN163();
    // Sample 0 is the strongest negative level, -6169 at volume 15, so a voice that played by
    // mistake would show at once. The active voices are the highest ones: a count of seven covers
    // 1 to 7.
    FillWave(0, 0x3F, [](int) -> uint8_t { return 0x00; });
    SetVoice(c.voice, c.frequency, 0xE0, 0x00, 15, c.voiceCountMinusOne);
    EXPECT_EQ(LevelsPerCycle(200), std::vector<int32_t>(200, 0));
  }
}

TEST(N163Timing, WithoutAClockNothingMoves) {
  FreshN163();
  SetVoice(7, kFortyCycles, 0xE0, 0x00, 15, 0);
  for (float& factor : n163Chip.stepFactor) factor = 0.0f;  // as before any clock is set
  EXPECT_EQ(LevelsPerCycle(100), std::vector<int32_t>(100, 0));
}

TEST(N163Timing, ChangesTakeEffectAtTheNextSampleStep) {
  // 9830 steps about every 100 cycles; the changes come at cycle 250, halfway
  // through a step, which still ends at 300.
  constexpr uint32_t kHundredCycles = 9830;
  struct Case {
    const char* name;
    uint8_t address, value;
    std::vector<int> flips;
  } cases[] = {
      {"same frequency byte again", 0x78, kHundredCycles & 0xFF, {100, 200, 300, 400, 500}},
      {"frequency doubled", 0x7A, (2 * kHundredCycles) >> 8, {100, 200, 300, 350, 400, 450, 500}},
      {"second voice enabled", 0x7F, 0x1F, {100, 200, 300, 500}},
      {"volume only", 0x7F, 0x0E, {100, 200, 300, 400, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshN163();
    FillWave(0, 0x3F, Alternating);
    SetVoice(7, kHundredCycles, 0xE0, 0x00, 15, 0);
    std::vector<int32_t> levels = LevelsPerCycle(250);
    // 9830 is $2666 and its double $4CCC, so both bytes differ and the low one has to go in as
    // well.
    if (c.address == 0x7A) Poke(0x78, (2 * kHundredCycles) & 0xFF);
    Poke(c.address, c.value);
    const std::vector<int32_t> rest = LevelsPerCycle(280);
    levels.insert(levels.end(), rest.begin(), rest.end());
    ExpectNear(Flips(levels), c.flips);
  }
}

TEST(N163Timing, ANoteWrittenAByteAtATimeStepsAtItsWholeFrequency) {
  // The low byte alone, $01, would make the first step last 983040 cycles.
  FreshN163();
  FillWave(0, 0x3F, Alternating);
  SetVoice(7, 0, 0xE0, 0x00, 15, 0);
  Poke(0x78, 0x01);
  LevelsPerCycle(10);
  Poke(0x7A, 0x60);  // 0x6001: a step about every 40 cycles
  ExpectNear(Flips(LevelsPerCycle(130)), {40, 80, 120});
}

TEST(N163Timing, FrequencyZeroHoldsThePhase) {
  FreshN163();
  FillWave(0, 0x3F, [](int b) { return static_cast<uint8_t>(b * 0x11 + 0x10); });
  SetVoice(7, 20000, 0xE0, 0x00, 15, 0);
  const std::vector<int32_t> reference = LevelsPerCycle(600);

  FreshN163();
  FillWave(0, 0x3F, [](int b) { return static_cast<uint8_t>(b * 0x11 + 0x10); });
  SetVoice(7, 20000, 0xE0, 0x00, 15, 0);
  std::vector<int32_t> levels = LevelsPerCycle(250);
  Poke(0x78, 0);
  Poke(0x7A, 0);
  // The comparison at the end is exact, blended cycles included, so the pause must keep the
  // fraction of the current step as well as the wave position. At frequency 20000 a step lasts
  // 49.152 cycles, and cycle 250 falls partway through one.
  EXPECT_EQ(LevelsPerCycle(1000), std::vector<int32_t>(1000, 0));
  Poke(0x78, 20000 & 0xFF);
  Poke(0x7A, 20000 >> 8);
  const std::vector<int32_t> rest = LevelsPerCycle(350);
  levels.insert(levels.end(), rest.begin(), rest.end());
  EXPECT_EQ(levels, reference);
}

TEST(N163Timing, VeryLongSpanStillEnds) {
  // Tens of millions of cycles in one float would swallow a 3.75-cycle step.
  FreshN163();
  FillWave(0, 0x3F, Alternating);
  SetVoice(7, 0x3FFFF, 0xE0, 0x00, 15, 0);
  // Near 80000000 neighbouring floats lie 8 apart, so subtracting 3.75 would round back to the
  // same number and a loop counting down that way would not end.
  RenderN163(80'000'000);
  int32_t left = 0, right = 0;
  // Throws away the sum of the long span, so that the levels after it are single cycles. Eight of
  // them hold two steps of 3.75 and so both signs.
  MixN163(1, kAllEnabled, false, left, right);
  const std::vector<int32_t> levels = LevelsPerCycle(8);
  EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int32_t l) { return l > 0; }));
  EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int32_t l) { return l < 0; }));
}

TEST(N163Port, DataPortReadsAndWritesAutoIncrementAndWrap) {
  struct Case {
    uint8_t addressPort;
    std::vector<int> addresses;  // of the bytes that successive reads return
  } cases[] = {
      {0x80 | 126, {126, 127, 0, 1}},
      {0x80, {0, 1, 2}},
      {126, {126, 126, 126}},
      {0xFF, {127, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addressPort);
    FreshN163();
    // Writes from address 125 on wrap past 127 as well.
    N163Write(0xF800, 0x80 | 125);
    for (int i = 0; i < 128; ++i) {
      // Each byte holds its own address XOR $A5, so a value read back names where it came from:
      // $DA is address 127.
      N163Write(0x4800, static_cast<uint8_t>(((125 + i) & 0x7F) ^ 0xA5));
    }
    N163Write(0xF800, c.addressPort);
    for (int address : c.addresses) {
      uint8_t value = 0;
      N163Read(0x4800, &value);
      EXPECT_EQ(value, (address ^ 0xA5));
    }
  }
}

TEST(N163Port, OnlyTheExactPortAddressesAnswer) {
  FreshN163();
  Poke(5, 0x42);
  N163Write(0xF800, 5);
  N163Write(0xF801, 0x80 | 9);
  N163Write(0xFFFF, 9);
  N163Write(0x4801, 0x99);
  N163Write(0x4FFF, 0x99);
  uint8_t untouched = 0x33;
  N163Read(0x4801, &untouched);
  N163Read(0xF800, &untouched);
  EXPECT_EQ(untouched, 0x33);
  uint8_t value = 0;
  N163Read(0x4800, &value);
  EXPECT_EQ(value, 0x42);
  N163Read(0x4800, &value);
  EXPECT_EQ(value, 0x42);
}

// A write of the byte already there changes nothing, unless what its
// register sets differs from that byte, as after a reset, which clears the
// RAM alone.
TEST(N163Port, AWriteOfTheByteAlreadyThereChangesNothing) {
  FreshN163();
  FillWave(0, 0x3F, Alternating);
  SetVoice(7, 0x12345, 0xF0, 0x21, 9, 1);
  struct Case {
    uint8_t address;
    uint8_t value;
    bool changes;
  };
  const auto expect = [](const Case& c) {
    N163Write(0xF800, c.address);
    EXPECT_EQ(N163DataWriteChanges(n163Chip, c.value), c.changes)
        << std::hex << int{c.address} << " <- " << int{c.value};
  };
  for (const Case& c : {
           Case{0x05, 0xF0, false}, Case{0x05, 0xF1, true},  // wave RAM
           Case{0x78, 0x45, false}, Case{0x78, 0x46, true},  // frequency
           Case{0x7A, 0x23, false}, Case{0x7A, 0x24, true},  //
           Case{0x7C, 0xF1, false}, Case{0x7C, 0xF5, true},  // length, frequency
           Case{0x7C, 0xF3, true},                           //
           Case{0x7E, 0x21, false}, Case{0x7E, 0x20, true},  // wave start
           Case{0x7F, 0x19, false}, Case{0x7F, 0x18, true},  // volume, voice count
           Case{0x7F, 0x29, true},                           //
           Case{0x79, 0x00, false}, Case{0x79, 0x01, true},  // no register's
       }) {
    expect(c);
  }
  N163Reset();
  // RAM now reads 0, but what $7C, $7E and $7F set no longer matches it, so writing 0 there still
  // has an effect. A 0 to $78 or to wave RAM has none.
  for (const Case& c : {Case{0x78, 0x00, false}, Case{0x7C, 0x00, true}, Case{0x7E, 0x00, true},
                        Case{0x7F, 0x00, true}, Case{0x05, 0x00, false}}) {
    expect(c);
  }
}

TEST(N163Reset, ClearsRamAndSilencesVoicesButKeepsTheVoiceCount) {
  FreshN163();
  FillWave(0, 0x3F, Alternating);
  SetVoice(6, kFortyCycles, 0xE0, 0x00, 15, 1);
  SetVoice(7, kFortyCycles, 0xE0, 0x00, 15, 1);
  LevelsPerCycle(100);
  // These seven cycles are left unmixed, so the sums are not 0 when the reset comes, and the mix
  // below shows that it clears them.
  RenderN163(7);
  N163Reset();
  int32_t left = 0, right = 0;
  MixN163(1, kAllEnabled, true, left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(LevelsPerCycle(100), std::vector<int32_t>(100, 0));
  N163Write(0xF800, 0x80);
  for (int i = 0; i < 128; ++i) {
    uint8_t value = 0xEE;
    N163Read(0x4800, &value);
    ASSERT_EQ(value, 0) << i;
  }
  // Voice 6 still counts as active though RAM $7F now reads 0.
  Poke(0x70, kFortyCycles & 0xFF);
  Poke(0x72, kFortyCycles >> 8);
  // Only the frequency is written again: the volume of 15 from before the reset is still in force,
  // and the cleared wave RAM gives sample 0.
  EXPECT_NE(LevelsPerCycle(100), std::vector<int32_t>(100, 0));
}

TEST(N163Tables, DivisorIs239) {
  struct Case {
    int16_t gainLeft, gainRight;
    int volume, sample;
    int16_t left, right;
  } cases[] = {
      {12288, 12288, 15, 0, -6169, -6169}, {12288, 12288, 15, 15, 5398, 5398},
      {12288, 12288, 15, 8, 0, 0},         {12288, 12288, 0, 0, 0, 0},
      {12288, 12288, 1, 0, -411, -411},    {12288, 6144, 15, 0, -6169, -3084},
      {32767, 0, 15, 0, -16452, 0},
  };
  // An entry is (sample - 8) * volume * gain / 239, truncated toward zero: -8 * 15 * 12288 / 239 =
  // -6169. Sample 8 is the silent middle.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gainLeft << " v" << c.volume << " s" << c.sample);
    n163Chip = {};
    BuildN163Tables(3, c.gainLeft, c.gainRight);
    EXPECT_EQ(n163Chip.tableLeft[3][c.volume * 16 + c.sample], c.left);
    EXPECT_EQ(n163Chip.tableRight[3][c.volume * 16 + c.sample], c.right);
    EXPECT_EQ(n163Chip.tableLeft[2][c.volume * 16 + c.sample], 0);
  }
  BuildN163Tables(8, 1, 1);  // out of range: ignored
  BuildN163Tables(-1, 1, 1);
}

TEST(N163Mix, DividesEachVoiceOnItsOwnAndClearsEverySum) {
  // Three cycles of sample 0: voice 7 at volume 15 (-6169 left, -3084 right),
  // voice 6 at volume 1 (-411, -205).
  struct Case {
    const char* name;
    bool stereo;
    uint8_t enable6, enable7;
    int32_t left, right;
  } cases[] = {
      // -18507 / 7 and -1233 / 7 each truncate toward zero before adding.
      {"mono", false, 1, 1, -2643 - 176, 0},
      {"stereo", true, 1, 1, -2643 - 176, -1321 - 87},
      {"voice 7 disabled", true, 1, 0, -176, -87},
      {"both disabled", true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshN163(6144);
    SetVoice(6, kFortyCycles, 0xE0, 0x00, 1, 1);
    SetVoice(7, kFortyCycles, 0xE0, 0x00, 15, 1);
    RenderN163(3);
    uint8_t enable[19] = {};
    // Voices 6 and 7 sit at entries 17 and 18 of the channel list, so voice k has entry 11 + k.
    enable[17] = c.enable6;
    enable[18] = c.enable7;
    int32_t left = 0, right = 0;
    // Dividing the joint sum instead would give -19740 / 7 = -2820 on the left, one away from the
    // expected -2819.
    MixN163(7, enable, c.stereo, left, right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);

    left = right = 0;
    // The second mix enables both voices and both sides, so a sum kept back by mono or by a
    // disabled voice would appear here.
    MixN163(1, kAllEnabled, true, left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
  }
}

}  // namespace
}  // namespace brimtone
