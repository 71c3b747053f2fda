// The FDS voice: its registers at their exact addresses, the modulation
// unit's pitch bend and table, the wave RAM's write enable, the envelopes'
// timing, the output volume's latch and the pitch a held note sounds at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/fds/fds_voice.h"
#include "support/pcm.h"

namespace brimtone::test {
namespace {

class FdsTest : public SoundEngineTest {
 protected:
  void SetUp() override { StartEngine(kChipFds); }

  // Fills the wave RAM through its write window.
  void WriteWave(const std::vector<uint8_t>& samples) {
    Write(0x4089, 0x80);
    for (size_t i = 0; i < samples.size(); ++i) {
      Write(static_cast<uint16_t>(0x4040 + i), samples[i]);
    }
    Write(0x4089, 0x00);
  }

  static std::vector<uint8_t> Triangle() {
    std::vector<uint8_t> wave(64);
    for (int i = 0; i < 64; ++i) wave[i] = static_cast<uint8_t>(i < 32 ? 2 * i : 127 - 2 * i);
    return wave;
  }

  // The voice at full volume playing pitch p, unmodulated.
  void PlayAt(uint16_t p) {
    WriteWave(Triangle());
    Write(0x4080, 0xA0);  // envelope off, gain 32
    Write(0x4082, static_cast<uint8_t>(p));
    Write(0x4083, static_cast<uint8_t>(p >> 8));
  }

  static bool SameVoice(const FdsVoice& a, const FdsVoice& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

double Cents(double frequency, double target) { return 1200.0 * std::log2(frequency / target); }

TEST_F(FdsTest, RegistersDecodeAtTheirExactAddresses) {
  struct Case {
    uint16_t address;
    uint8_t value;
    std::function<bool(const FdsVoice&)> took;
  };
  const Case cases[] = {
      {0x4080, 0x95, [](const FdsVoice& f) { return f.volume.off && f.volume.gain == 0x15; }},
      {0x4080, 0x45,
       [](const FdsVoice& f) { return !f.volume.off && f.volume.up && f.volume.speed == 5; }},
      {0x4082, 0xAB, [](const FdsVoice& f) { return f.wavePitch == 0x0AB; }},
      {0x4083, 0x07, [](const FdsVoice& f) { return f.wavePitch == 0x700 && !f.waveHalt; }},
      {0x4083, 0xC0, [](const FdsVoice& f) { return f.waveHalt && f.envelopeHalt; }},
      {0x4084, 0xBF, [](const FdsVoice& f) { return f.sweep.off && f.sweep.gain == 63; }},
      {0x4085, 0x40, [](const FdsVoice& f) { return f.modCounter == -64; }},
      {0x4085, 0xBF, [](const FdsVoice& f) { return f.modCounter == 63; }},
      {0x4086, 0x34, [](const FdsVoice& f) { return f.modFreq == 0x034; }},
      {0x4087, 0x4C,
       [](const FdsVoice& f) { return f.modFreq == 0xC00 && f.modForce && !f.modHalt; }},
      {0x4088, 0x05, [](const FdsVoice& f) { return f.modTable[0] == 5 && f.modPos == 2; }},
      {0x4089, 0x83, [](const FdsVoice& f) { return f.writeEnable && f.master == 3; }},
      {0x408A, 0x12, [](const FdsVoice& f) { return f.masterSpeed == 0x12; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address << " = " << int{c.value});
    StartEngine(kChipFds);
    Write(c.address, c.value);
    EXPECT_TRUE(c.took(fdsVoice));
  }
  // Next to them, and on a file not naming the FDS, nothing changes.
  for (const int address : {0x403F, 0x4081, 0x408B, 0x4090, 0x4092, 0x4023, 0x4097}) {
    SCOPED_TRACE(address);
    StartEngine(kChipFds);
    const FdsVoice before = fdsVoice;
    Write(static_cast<uint16_t>(address), 0xFF);
    EXPECT_TRUE(SameVoice(before, fdsVoice));
  }
  for (const int chip : {int{kChipNone}, int{kChipVrc6}, 0x3B}) {
    SCOPED_TRACE(chip);
    StartEngine(chip);
    const FdsVoice before = fdsVoice;
    for (uint16_t address = 0x4040; address <= 0x408A; ++address) Write(address, 0xFF);
    EXPECT_TRUE(SameVoice(before, fdsVoice));
  }
}

TEST_F(FdsTest, ReadsGiveWaveAndGainsOverOpenBus) {
  WriteWave({0x01, 0x02, 0x03, 0x3F});
  Write(0x4080, 0xA5);  // gain 37, above the output's 32
  Write(0x4084, 0x9E);
  EXPECT_EQ(Read(0x4090), 0x65);
  EXPECT_EQ(Read(0x4092), 0x5E);
  // Write-protected, every wave address answers with the sample playing
  // (position 0); writable, each its own.
  EXPECT_EQ(Read(0x4043), 0x41);
  EXPECT_EQ(Read(0x4077), 0x41);
  Write(0x4089, 0x80);
  EXPECT_EQ(Read(0x4043), 0x7F);
  EXPECT_EQ(Read(0x4077), 0x40);
  // Other addresses answer as before: the high byte.
  EXPECT_EQ(Read(0x4091), 0x40);
  // Once the wave moves on, the protected read follows it.
  Write(0x4089, 0x00);
  Write(0x4082, 0x00);
  Write(0x4083, 0x04);  // pitch $400: a step every 64 cycles
  RenderFor(2 * 64);
  EXPECT_EQ(Read(0x4040), 0x43);
}

TEST_F(FdsTest, WaveRamTakesWritesOnlyInsideItsWindow) {
  struct Case {
    uint8_t enable;  // $4089
    uint8_t value;
    uint8_t stored;
  } cases[] = {
      {0x00, 0x2A, 0}, {0x03, 0x2A, 0}, {0x80, 0x2A, 0x2A}, {0x83, 0xFF, 0x3F}, {0x7F, 0x15, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.enable});
    StartEngine(kChipFds);
    Write(0x4089, c.enable);
    Write(0x4045, c.value);
    EXPECT_EQ(fdsVoice.wave[5], c.stored);
  }
}

TEST_F(FdsTest, OutputHoldsItsSampleWhileTheWaveRamIsWritable) {
  PlayAt(0x400);
  RenderFor(64 * 5 + 10);  // at position 5: sample 10
  ASSERT_EQ(fdsVoice.wavePos, 5);
  // The DMC's resting level is the rest of the mix.
  const int playing = fdsVoice.tableLeft[FdsLevelIndex(fdsVoice)] + sound.dmc.tableLeft[0];
  Write(0x4089, 0x80);
  const int before = static_cast<int>(Samples().size());
  RenderFor(3000);
  const std::vector<int16_t> samples = Samples();
  for (size_t i = static_cast<size_t>(before) + 1; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i], playing) << i;
  }
  EXPECT_NE(fdsVoice.wavePos, 5) << "the wave runs on underneath";
}

// The bend of pitch p by counter c at gain g, each worked from the rule:
// t = c x g; shift out four bits, rounding an inexact one away (+2 up, -1
// down) unless bit 7 is set; wrap t into -64..191; u = p x t / 64 rounded
// to nearest; p + u.
TEST_F(FdsTest, PitchBendFollowsTheChipsArithmetic) {
  struct Case {
    uint16_t p;
    int c, g;
    uint16_t w;
  } cases[] = {
      {64, 1, 1, 66},       // t 1, inexact: 0 + 2 = 2; u 2
      {64, -1, 16, 63},     // t -16, exact: -1; u -1
      {64, -64, 63, 68},    // t -4032, exact: -252, wrapped to 4
      {64, -63, 63, 70},    // t -3969: -249 (bit 7 clear), -1 more, wrapped to 6
      {1000, 63, 63, 875},  // t 3969: 248 (bit 7 set, no rounding), wrapped to -8; u -125
      {100, 10, 5, 108},    // t 50: 3 + 2 = 5; u 500 / 64 = 7.8, rounded to 8
      {200, -5, 3, 197},    // t -15: -1 (bit 7 set); u -200 / 64 = -3.1, rounded to -3
      {640, -20, 10, 510},  // t -200: -13 (bit 7 set); u -130
      {64, -50, 50, 162},   // t -2500: -157 (bit 7 clear), -158, wrapped to 98
      {64, 61, 40, 216},    // t 2440: 152, bit 7 set, below 192; u 152
      {1031, 0, 40, 1031},  // no counter, no bend
      {1031, 30, 0, 1031},  // no gain, no bend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p << ", " << c.c << " x " << c.g);
    EXPECT_EQ(BentPitch(c.p, c.c, c.g), c.w);
    // The same through the registers.
    StartEngine(kChipFds);
    Write(0x4082, static_cast<uint8_t>(c.p));
    Write(0x4083, static_cast<uint8_t>(c.p >> 8));
    Write(0x4084, static_cast<uint8_t>(0x80 | c.g));
    Write(0x4085, static_cast<uint8_t>(c.c & 0x7F));
    EXPECT_EQ(fdsVoice.pitch, c.w);
  }
}

// The table steps once every 32 cycles at frequency 2048; each entry serves
// two steps. Entries: 3 (+4), 5 (-4), 4 (clear), 1 (+1), 7 (-1), 6 (-2),
// 2 (+2), 0 (none), then zeros.
TEST_F(FdsTest, ModulationTableMovesTheCounterEntryByEntry) {
  Write(0x4087, 0x80);
  for (const int entry : {3, 5, 4, 1, 7, 6, 2, 0}) Write(0x4088, static_cast<uint8_t>(entry));
  for (int i = 8; i < 32; ++i) Write(0x4088, 0xF8);  // only bits 2-0 count
  ASSERT_EQ(fdsVoice.modPos, 0) << "32 entries bring the position round";
  Write(0x4085, 62);
  Write(0x4086, 0x00);
  Write(0x4087, 0x08);
  // 62 + 4 wraps to -62; -66 wraps to 62.
  const int expected[] = {-62, -58, -62, 62, 0, 0, 1, 2, 1, 0, -2, -4, -2, 0, 0, 0};
  RenderFor(31);
  EXPECT_EQ(fdsVoice.modCounter, 62) << "no step before the 32nd cycle";
  for (int step = 0; step < 16; ++step) {
    RenderFor(step == 0 ? 1 : 32);
    EXPECT_EQ(fdsVoice.modCounter, expected[step]) << "step " << step + 1;
  }
  // $4085 moves the counter, not the position: the 17th step takes entry 8.
  Write(0x4085, 0x3F);
  EXPECT_EQ(fdsVoice.modPos, 16);
  // Halting clears the accumulator; the first step comes a full period on.
  Write(0x4087, 0x88);
  RenderFor(20);
  Write(0x4087, 0x08);
  RenderFor(31);
  EXPECT_EQ(fdsVoice.modPos, 16);
  RenderFor(1);
  EXPECT_EQ(fdsVoice.modPos, 17);
}

TEST_F(FdsTest, ForcedStepsComeEveryCycle) {
  Write(0x4087, 0x80);
  for (int i = 0; i < 32; ++i) Write(0x4088, 1);  // +1 each step
  Write(0x4085, 0);
  Write(0x4087, 0x40);  // frequency 0, forced
  RenderFor(70);
  EXPECT_EQ(fdsVoice.modCounter, 70 - 128) << "63 + 1 wraps to -64";
  // A halted wave stops the table too.
  Write(0x4083, 0x80);
  RenderFor(50);
  EXPECT_EQ(fdsVoice.modCounter, 70 - 128);
}

// Period 8 x (speed + 1) x (master speed + 1): 1864 cycles at speed 0 and
// the BIOS's $E8; four times as fast while the wave is halted.
TEST_F(FdsTest, EnvelopesTickAtTheirPeriod) {
  struct Case {
    uint8_t masterSpeed, control, pitchHigh;
    uint32_t period;
  } cases[] = {
      {0xE8, 0x40, 0x00, 1864},
      {0xE8, 0x43, 0x00, 4 * 1864},
      {0x00, 0x40, 0x00, 8},
      {0x0F, 0x41, 0x80, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    StartEngine(kChipFds);
    Write(0x408A, c.masterSpeed);
    Write(0x4083, c.pitchHigh);
    Write(0x4080, c.control);  // up from gain 0
    RenderFor(c.period - 1);
    EXPECT_EQ(Read(0x4090) & 0x3F, 0);
    RenderFor(1);
    EXPECT_EQ(Read(0x4090) & 0x3F, 1);
    RenderFor(c.period * 40);
    EXPECT_EQ(Read(0x4090) & 0x3F, 32) << "up stops at 32";
  }
  // $4083 bit 6 stops both envelopes.
  StartEngine(kChipFds);
  Write(0x408A, 0);
  Write(0x4080, 0x40);
  Write(0x4083, 0x40);
  RenderFor(1000);
  EXPECT_EQ(Read(0x4090) & 0x3F, 0);
  // Down from a gain set above 32.
  Write(0x4083, 0x00);
  Write(0x4080, 0xBC);  // gain 60
  Write(0x4080, 0x00);  // down, speed 0: a tick every 8 cycles
  RenderFor(8 * 10);
  EXPECT_EQ(Read(0x4090) & 0x3F, 50);
}

TEST_F(FdsTest, OutputVolumeChangesOnlyAtWavePositionZero) {
  PlayAt(0x400);
  Write(0x4080, 0x8A);  // gain 10 at position 0: heard at once
  EXPECT_EQ(fdsVoice.outVolume, 10);
  RenderFor(64 * 3);
  ASSERT_EQ(fdsVoice.wavePos, 3);
  Write(0x4080, 0x94);  // 20, held back until the wave comes round
  EXPECT_EQ(fdsVoice.outVolume, 10);
  RenderFor(64 * 60);
  ASSERT_EQ(fdsVoice.wavePos, 63);
  EXPECT_EQ(fdsVoice.outVolume, 10);
  RenderFor(64);
  EXPECT_EQ(fdsVoice.outVolume, 20);
  // A halted wave stands at 0, so its volume follows at once.
  Write(0x4083, 0x84);
  Write(0x4080, 0xBF);  // 63, clamped to 32 for the output
  EXPECT_EQ(fdsVoice.outVolume, 32);
}

TEST_F(FdsTest, HeldNotesSoundAtThePitchTheirPeriodGives) {
  struct Case {
    uint16_t p;
    int counter, gain;  // a constant bend
  } cases[] = {{1031, 0, 0}, {500, 0, 0}, {2000, 0, 0}, {1000, 10, 5}, {800, -20, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    StartEngine(kChipFds);
    PlayAt(c.p);
    Write(0x4084, static_cast<uint8_t>(0x80 | c.gain));
    Write(0x4085, static_cast<uint8_t>(c.counter & 0x7F));
    RenderFor(kFrame * 60);
    const double expected = kNtscClock * BentPitch(c.p, c.counter, c.gain) / 4194304.0;
    EXPECT_LT(std::abs(Cents(Fundamental(Samples()), expected)), 5.0) << expected << " Hz";
  }
  // p = 1031 is A 440.
  EXPECT_NEAR(kNtscClock * 1031 / 4194304.0, 440.0, 0.1);
}

// Full scale: sample 0 at volume 32 and master volume 1 is the channel's
// gain below silence; the master volumes take 2/3, 2/4 and 2/5 of it.
TEST_F(FdsTest, LevelsCentreTheWaveAndScaleByVolumeAndMaster) {
  const int16_t* table = fdsVoice.tableLeft;
  auto level = [&](int master, int volume, int sample) {
    return table[(master * kFdsVolumes + volume) * kFdsWaveSteps + sample];
  };
  constexpr int kGain = 13819;  // the full scale, 9213, at the program's master volume
  EXPECT_EQ(level(0, 32, 0), -kGain);
  EXPECT_EQ(level(0, 32, 63), 31 * kGain / 32);
  EXPECT_EQ(level(0, 32, 32), 0);
  EXPECT_EQ(level(0, 0, 0), 0);
  EXPECT_EQ(level(1, 32, 0), -kGain * 2 / 3);
  EXPECT_EQ(level(2, 32, 0), -kGain / 2);
  EXPECT_EQ(level(3, 32, 0), -kGain * 2 / 5);
  EXPECT_EQ(level(0, 16, 48), kGain / 4);
}

}  // namespace
}  // namespace brimtone::test
