// The VRC7's FM core driven register by register and sample by sample: its
// tables, the operator's output, the phase generator's period and the
// envelope's timing, worked out from the chip's documented rules.
#include "sound/vrc7/vrc7_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sound/vrc7/vrc7_operator.h"
#include "sound/vrc7/vrc7_tables.h"

namespace brimtone {
namespace {

using vrc7::kExp;
using vrc7::kLogSin;

struct Chip {
  Vrc7Chip chip;
  Chip() { Vrc7ClearChip(chip); }

  void Write(uint8_t reg, uint8_t value) { Vrc7WriteRegister(chip, reg, value); }
  void Patch(std::initializer_list<uint8_t> bytes) {
    uint8_t reg = 0;
    for (const uint8_t b : bytes) Write(reg++, b);
  }
  // Channel 0 keyed on at a 9-bit F-number and block, with an instrument
  // and volume.
  void KeyOn(uint16_t fnum, uint8_t block, uint8_t instrument, uint8_t volume = 0) {
    Write(0x30, static_cast<uint8_t>(instrument << 4 | volume));
    Write(0x10, static_cast<uint8_t>(fnum));
    Write(0x20, static_cast<uint8_t>(0x10 | block << 1 | fnum >> 8));
  }
  // Channel 0's output over the next n samples.
  std::vector<int> Run(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      Vrc7Tick(chip);
      out.push_back(chip.channel[0].output);
    }
    return out;
  }
  const Vrc7Operator& Carrier() const { return chip.channel[0].carrier; }
};

// A pure sine from the carrier: the modulator has no attack, so it stays
// silent; the carrier's attack is instant and it holds full level.
constexpr std::initializer_list<uint8_t> kSinePatch = {0x20, 0x21, 0x00, 0x00,
                                                       0x00, 0xF0, 0x00, 0x00};

TEST(Vrc7Tables, MatchTheChipsRomWhereItWasRead) {
  const uint16_t logSinStart[8] = {2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137};
  const uint16_t expEnd[8] = {980, 986, 991, 996, 1002, 1007, 1013, 1018};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(kLogSin[i], logSinStart[i]) << i;
    EXPECT_EQ(kExp[248 + i], expEnd[i]) << i;
  }
  EXPECT_EQ(kLogSin[255], 0);
  EXPECT_EQ(kExp[0], 0);
  // The sine's peak at no attenuation: the largest value, and a carrier
  // peak of 255.
  const vrc7::Wave peak = vrc7::SineLookup(256, false, 0);
  EXPECT_EQ(peak.magnitude, 4084);
  EXPECT_EQ(peak.magnitude >> 4, 255);
  // The negative half of a half-sine is minus zero, -1 to the modulation.
  EXPECT_EQ(vrc7::SignedValue(vrc7::SineLookup(768, true, 0)), -1);
  EXPECT_EQ(vrc7::SignedValue(vrc7::SineLookup(768, false, 0)), -4085);
}

TEST(Vrc7Tables, TremoloAndVibrato) {
  // 210 positions of 64 samples: 3.7 Hz, up to 13 units (4.875 dB).
  int highest = 0, zeros = 0;
  for (int p = 0; p < vrc7::kTremoloPositions; ++p) {
    highest = std::max<int>(highest, vrc7::TremoloRaw(p) >> 1);
    zeros += vrc7::TremoloRaw(p) == 0;
  }
  EXPECT_EQ(highest, 13);
  EXPECT_EQ(zeros, 7);
  EXPECT_EQ(vrc7::TremoloRaw(107), 26);
  EXPECT_EQ(vrc7::TremoloRaw(209), 1);
  // The vibrato's eight steps for the top F-numbers (r = 7), 1024 samples each.
  const int offsets[8] = {0, 3, 7, 3, 0, -3, -7, -3};
  for (uint32_t step = 0; step < 8; ++step) {
    EXPECT_EQ(vrc7::VibratoOffset(511, step << 10), offsets[step]) << step;
    EXPECT_EQ(vrc7::VibratoOffset(448, (step << 10) + 1023), offsets[step]) << step;
    EXPECT_EQ(vrc7::VibratoOffset(63, step << 10), 0) << step;
  }
}

TEST(Vrc7Operator, PhaseStepAndKeyScaleLevel) {
  struct Case {
    uint16_t fnum;
    uint8_t block, multiplier;
    uint32_t step;
  } steps[] = {
      {290, 4, 1, 4640},  // a cycle every 113 samples
      {1, 0, 0, 0},       // x1/2 truncates to nothing
      {511, 7, 15, 511 * 30 * 128 / 2},
      {256, 2, 1, 1024},
  };
  for (const Case& c : steps) {
    EXPECT_EQ(vrc7::PhaseStep(c.fnum, c.block, c.multiplier, 0), c.step) << c.fnum;
  }
  struct Ksl {
    uint16_t fnum;
    uint8_t block, ksl;
    uint32_t units;
  } ksls[] = {
      {511, 7, 3, 112},                  // 42 dB at the very top
      {511, 7, 1, 28},                   // 10.5 dB
      {511, 7, 2, 56},                   // 21 dB
      {511, 0, 3, 0},                    // 112 - 112
      {511, 7, 0, 0},   {64, 5, 3, 32},  // 64 - 32
      {64, 3, 3, 0},                     // 64 - 64
      {31, 7, 3, 0},
  };
  for (const Ksl& c : ksls) {
    EXPECT_EQ(vrc7::KeyScaleLevel(c.fnum, c.block, c.ksl), c.units)
        << c.fnum << " block " << int{c.block} << " ksl " << int{c.ksl};
  }
}

// Each volume step is 3 dB: the sine's peak at every volume.
TEST(Vrc7Operator, PeakOfAPureSineAtEveryVolume) {
  const int peaks[16] = {255, 180, 127, 90, 63, 45, 31, 22, 15, 11, 7, 5, 3, 2, 1, 1};
  for (uint8_t volume = 0; volume < 16; ++volume) {
    Chip c;
    c.Patch(kSinePatch);
    c.KeyOn(256, 4, 0, volume);  // a cycle every 128 samples
    const std::vector<int> out = c.Run(400);
    int high = 0, low = 0;
    for (const int v : out) {
      high = std::max(high, v);
      low = std::min(low, v);
    }
    EXPECT_EQ(high, peaks[volume]) << "volume " << int{volume};
    EXPECT_EQ(low, -peaks[volume]) << "volume " << int{volume};
  }
}

// A held note of a built-in instrument (3, whose modulator has no feedback
// and neither operator takes vibrato) repeats itself after the samples the
// F-number and block give, 2^19 / (F-number << block) per cycle, and not
// after one sample less or more. The carrier's envelope only scales the
// wave, so the signs repeat exactly.
TEST(Vrc7Operator, AHeldNoteRepeatsWithThePeriodItsFnumberAndBlockGive) {
  struct Case {
    uint16_t fnum;
    uint8_t block;
    int samples;  // that the note repeats after
  } cases[] = {
      {256, 2, 512},  {256, 5, 64},
      {128, 4, 256},  {384, 2, 1024},  // three cycles of 341 1/3 samples
      {320, 3, 1024},                  // five of 204.8
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "fnum " << t.fnum << " block " << int{t.block});
    Chip c;
    c.KeyOn(t.fnum, t.block, 3);
    const std::vector<int> out = c.Run(12000);
    auto opposite = [&](int lag) {
      int count = 0;
      for (int i = 6000; i < 6000 + 4096; ++i) count += out[i] * out[i + lag] < 0;
      return count;
    };
    EXPECT_EQ(opposite(t.samples), 0);
    EXPECT_GT(opposite(t.samples - 1), 10);
    EXPECT_GT(opposite(t.samples + 1), 10);
  }
}

// The decay falls one level every 2^(14 - DR) samples at rates 4 * DR (key
// scale 0: block 0, no key-scale rate), and two a sample at DR 15; the
// carrier is in sustain the sample after it reaches 8 * SL. The attack at
// AR 15 ends with the damp, at once for a silent operator.
TEST(Vrc7Envelope, DecayReachesSustainAtTheDocumentedTime) {
  struct Case {
    uint8_t dr, sl;
  } cases[] = {{1, 1}, {3, 2}, {6, 15}, {9, 4}, {12, 7}, {13, 3}, {14, 9}, {15, 6}, {15, 15}};
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "DR " << int{t.dr} << " SL " << int{t.sl});
    Chip c;
    c.Patch({0x20, 0x21, 0x3F, 0x00, 0x00, static_cast<uint8_t>(0xF0 | t.dr), 0x00,
             static_cast<uint8_t>(t.sl << 4)});
    c.KeyOn(256, 0, 0);
    c.Run(1);  // the damp ends: level 0, decay
    ASSERT_EQ(c.Carrier().state, Vrc7EnvelopeState::kDecay);
    ASSERT_EQ(c.Carrier().level, 0);
    int samples = 0;
    while (c.Carrier().state == Vrc7EnvelopeState::kDecay && samples < 2000000) {
      c.Run(1);
      ++samples;
    }
    const int steps = 8 * t.sl;
    if (t.dr == 15) {
      EXPECT_EQ(samples, steps / 2 + 1);
    } else {
      const int every = 1 << (14 - t.dr);
      EXPECT_GT(samples, (steps - 1) * every + 1);
      EXPECT_LE(samples, steps * every + 1);
    }
    EXPECT_EQ(c.Carrier().state, Vrc7EnvelopeState::kSustain);
    EXPECT_EQ(c.Carrier().level, steps);
    // A sustained patch holds there.
    c.Run(20000);
    EXPECT_EQ(c.Carrier().level, steps);
  }
}

// The built-in instrument 3 (carrier AR 11, DR 2, SL 1, key-scale rate) at
// block 2: key scale 4, decay rate 12, a step every 2048 samples, and a
// percussive sustain that keeps falling at its RR (2, also rate 12).
TEST(Vrc7Envelope, ABuiltInInstrumentReachesSustainAndFallsOn) {
  Chip c;
  c.KeyOn(200, 2, 3);
  int decayStart = -1, sustainStart = -1;
  for (int i = 1; i < 40000 && sustainStart < 0; ++i) {
    c.Run(1);
    if (decayStart < 0 && c.Carrier().state == Vrc7EnvelopeState::kDecay) decayStart = i;
    if (c.Carrier().state == Vrc7EnvelopeState::kSustain) sustainStart = i;
  }
  // Attack rate 48: f_4 every sample, the 42 steps from 127 to 0 after the
  // damp's one sample.
  EXPECT_EQ(decayStart, 43);
  EXPECT_GT(sustainStart - decayStart, 7 * 2048 + 1);
  EXPECT_LE(sustainStart - decayStart, 8 * 2048 + 1);
  EXPECT_EQ(c.Carrier().level, 8);
  c.Run(8 * 2048);
  EXPECT_EQ(c.Carrier().level, 16);
}

TEST(Vrc7Envelope, AttackFromSilenceFollowsTheChipsCurve) {
  // AR 4, rate 16: bursts of four updates.
  Chip c;
  c.Patch({0x20, 0x21, 0x3F, 0x00, 0x00, 0x40, 0x00, 0x00});
  c.KeyOn(256, 0, 0);
  std::vector<int> levels = {c.Carrier().level};
  for (int i = 0; i < 100000 && c.Carrier().state != Vrc7EnvelopeState::kSustain; ++i) {
    c.Run(1);
    if (c.Carrier().level != levels.back()) levels.push_back(c.Carrier().level);
  }
  const std::vector<int> expected = {127, 119, 111, 104, 97, 90, 84, 78, 73, 68, 63, 59, 55, 51, 47,
                                     44,  41,  38,  35,  32, 29, 27, 25, 23, 21, 19, 17, 15, 14, 13,
                                     12,  11,  10,  9,   8,  7,  6,  5,  4,  3,  2,  1,  0};
  EXPECT_EQ(levels, expected);
}

// Key-off sends only the carrier to release, at rate 5 with the sustain
// bit, at RR for a sustained patch, at 7 for a percussive one.
TEST(Vrc7Envelope, KeyOffReleasesTheCarrierAlone) {
  struct Case {
    uint8_t carrierFlags;  // $01
    uint8_t keyOff;        // written to $20
    int every;             // samples per step at block 0, key scale 0
  } cases[] = {
      {0x21, 0x00, 1 << (14 - 3)},  // sustained: RR 3
      {0x21, 0x20, 1 << (14 - 5)},  // sustain bit: 5
      {0x01, 0x00, 1 << (14 - 7)},  // percussive: 7
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int{t.carrierFlags});
    Chip c;
    // Both operators: instant attack, no decay, RR 3; the modulator sustained.
    c.Patch({0x20, t.carrierFlags, 0x3F, 0x00, 0xF0, 0xF0, 0x03, 0x03});
    c.KeyOn(256, 0, 0);
    c.Run(100);
    const Vrc7Operator modBefore = c.chip.channel[0].modulator;
    c.Write(0x20, t.keyOff);
    c.Run(1);
    EXPECT_EQ(c.Carrier().state, Vrc7EnvelopeState::kRelease);
    c.Run(t.every * 20);
    EXPECT_GE(c.Carrier().level, 19);
    EXPECT_LE(c.Carrier().level, 20);
    EXPECT_EQ(c.chip.channel[0].modulator.state, modBefore.state);
    EXPECT_EQ(c.chip.channel[0].modulator.level, modBefore.level);
  }
}

TEST(Vrc7Registers, ChannelRegistersAndTheirAliases) {
  Chip c;
  c.Write(0x12, 0xAB);
  c.Write(0x22, 0x3B);  // sustain, key on, block 5, F-number bit 8
  c.Write(0x32, 0x7C);
  const Vrc7Channel& ch = c.chip.channel[2];
  EXPECT_EQ(ch.fnum, 0x1AB);
  EXPECT_EQ(ch.block, 5);
  EXPECT_EQ(ch.keyOn, 1);
  EXPECT_EQ(ch.sustainOn, 1);
  EXPECT_EQ(ch.instrument, 7);
  EXPECT_EQ(ch.volume, 12);
  EXPECT_EQ(ch.carrier.state, Vrc7EnvelopeState::kDamp);
  // $19-$1E repeat $10-$15; $16-$18 and $1F are channels that are not
  // wired out.
  c.Write(0x1B, 0x55);  // channel 2
  EXPECT_EQ(ch.fnum, 0x155);
  c.Write(0x3E, 0x21);  // channel 5
  EXPECT_EQ(c.chip.channel[5].instrument, 2);
  const Vrc7Chip before = c.chip;
  for (const int reg : {0x16, 0x26, 0x38, 0x1F, 0x3F, 0x08, 0x40, 0xFF}) {
    c.Write(static_cast<uint8_t>(reg), 0xFF);
  }
  for (int k = 0; k < kVrc7Channels; ++k) {
    EXPECT_EQ(c.chip.channel[k].fnum, before.channel[k].fnum) << k;
    EXPECT_EQ(c.chip.channel[k].instrument, before.channel[k].instrument) << k;
    EXPECT_EQ(c.chip.channel[k].keyOn, before.channel[k].keyOn) << k;
  }
  // Rewriting key on is no new note; the custom patch takes $00-$07.
  c.Run(5);
  c.Write(0x22, 0x3B);
  EXPECT_NE(ch.carrier.state, Vrc7EnvelopeState::kDamp);
  c.Write(0x07, 0x99);
  EXPECT_EQ(c.chip.custom[7], 0x99);
}

// Changing a sounding channel's instrument changes its sound at once: the
// patch is read on every sample.
TEST(Vrc7Registers, APatchChangeActsOnTheSoundingNote) {
  Chip c;
  c.Patch(kSinePatch);
  c.KeyOn(256, 4, 0);
  c.Run(200);
  const std::vector<int> sine = c.Run(128);
  c.Write(0x03, 0x10);  // the carrier turns half-sine
  const std::vector<int> half = c.Run(128);
  EXPECT_LT(*std::min_element(sine.begin(), sine.end()), -250);
  EXPECT_EQ(*std::min_element(half.begin(), half.end()), 0);
  EXPECT_EQ(*std::max_element(half.begin(), half.end()), 255);
}

}  // namespace
}  // namespace brimtone
