/*
 * Plays the MMC5's two squares and its PCM level through register writes and checks the engine
 * state and the samples that result. The fixture starts the engine with that chip and takes the
 * DMC out of the mix, so what is rendered comes from the MMC5 voices. Tests of length and decay
 * look straight into the shared sound state, while those of the PCM level render 41 or 82 cycles,
 * which close one or two samples.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

class Mmc5Test : public SoundEngineTest {
 protected:
  void SetUp() override {
    StartEngine(kChipMmc5);
    sound.ChannelEnable[kChDmc] = 0;
  }
  // MMC5 square 1 at constant volume 15, 50 % duty, length halted.
  void PlaySquare1(uint16_t period) {
    // The enable must come first, because a length written to a disabled square is dropped. The
    // last write then loads length 254 and the period's high bits: $7FF gives $FF and $07 | $08 =
    // $0F.
    Write(0x5015, 0x01);
    Write(0x5000, 0xBF);
    Write(0x5002, static_cast<uint8_t>(period & 0xFF));
    Write(0x5003, static_cast<uint8_t>(period >> 8 | 0x08));
  }
};

TEST_F(Mmc5Test, SquaresStartMutedAndDisabled) {
  for (const SquareChannel* square : {&sound.mmc5Square1, &sound.mmc5Square2}) {
    EXPECT_EQ(square->muted, 1);
    EXPECT_EQ(square->enabled, 0);
    EXPECT_EQ(square->lengthCounter, 0);
  }
  EXPECT_EQ(sound.mmc5Pcm.level, 128);
}

TEST_F(Mmc5Test, OnlyAPeriodBelow8Mutes) {
  struct Case {
    uint16_t period;
    uint8_t muted;
  };
  // No sweep target: periods the 2A03 squares would mute still sound.
  const Case cases[] = {{0, 1}, {7, 1}, {8, 0}, {0x3FF, 0}, {0x400, 0}, {0x7FF, 0}};
  // The last case leaves $7FF in the registers, and the single writes after the loop build on it,
  // so the order of the cases matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    PlaySquare1(c.period);
    EXPECT_EQ(sound.mmc5Square1.muted, c.muted);
  }
  Write(0x5002, 0x05);  // low byte alone: $705 still plays
  EXPECT_EQ(sound.mmc5Square1.muted, 0);
  Write(0x5003, 0x08);  // high bits 0: $005
  EXPECT_EQ(sound.mmc5Square1.muted, 1);
  Write(0x5002, 0x08);
  EXPECT_EQ(sound.mmc5Square1.muted, 0);
}

TEST_F(Mmc5Test, LongestPeriodSounds) {
  PlaySquare1(0x7FF);
  Write(0x5001, 0x00);  // no sweep unit to mute it
  Write(0x5005, 0xFF);
  // A square repeats after 16 * (period + 1) cycles, 32768 here, so 40000 cycles hold a whole wave
  // and its high part cannot be missed.
  RenderFor(40000);
  bool heard = false;
  for (int16_t sample : Samples()) heard = heard || sample != 0;
  EXPECT_TRUE(heard);
  EXPECT_EQ(sound.mmc5Square1.sweepEnabled, 0);
}

TEST_F(Mmc5Test, EnablesAreIn5015Only) {
  struct Case {
    uint8_t value;
    uint8_t length1;
    uint8_t length2;
  };
  const Case cases[] = {{0x00, 0, 0}, {0x01, 254, 0}, {0x02, 0, 254}, {0xFF, 254, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.value});
    StartEngine(kChipMmc5);
    Write(0x5015, c.value);
    Write(0x5000, 0x00);
    // A low value set by hand makes the restart to 15 visible.
    sound.mmc5Square1.decayLevel = 2;
    Write(0x5003, 0x08);
    Write(0x5007, 0x08);
    EXPECT_EQ(sound.mmc5Square1.lengthCounter, c.length1);
    EXPECT_EQ(sound.mmc5Square2.lengthCounter, c.length2);
    EXPECT_EQ(sound.mmc5Square1.decayLevel, 15);  // restarted even while disabled
    // Clearing the 2A03 enables must leave these lengths alone. The 0 written to $5015 after the
    // loop does clear them, starting from the 254s of the $FF case.
    Write(0x4015, 0x00);
    EXPECT_EQ(sound.mmc5Square1.lengthCounter, c.length1);
  }
  Write(0x5015, 0x00);
  EXPECT_EQ(sound.mmc5Square1.lengthCounter, 0);
  EXPECT_EQ(sound.mmc5Square2.lengthCounter, 0);
}

TEST_F(Mmc5Test, PcmLevels) {
  struct Case {
    uint8_t control;  // $5010
    uint8_t level;    // $5011
    int16_t sample;
  };
  const Case cases[] = {{0x01, 128, 0}, {0x01, 0, -12288}, {0x01, 255, 12192}, {0x01, 192, 6144},
                        {0x00, 0, 0},   {0xFE, 255, 0},    {0xFF, 64, -6144}};
  // The level sounds as (level - 128) * 96, so 192 gives 64 * 96 = 6144. Only bit 0 of the control
  // byte matters: $FE is silent and $FF plays.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.control} << " " << int{c.level});
    StartEngine(kChipMmc5);
    sound.ChannelEnable[kChDmc] = 0;
    Write(0x5010, c.control);
    Write(0x5011, c.level);
    RenderFor(82);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{c.sample, c.sample}));
  }
}

TEST_F(Mmc5Test, PcmLevelTakesEffectAtTheWriteCycle) {
  Write(0x5010, 0x01);
  Write(0x5011, 128);
  SoundWrite(0x5011, 255, 20);
  // Cycles 0-19 sound 0 and cycles 20-40 sound 12192, so the sample averages to 21 * 12192 / 41 =
  // 6244, truncated.
  SoundRenderTo(41);
  EXPECT_EQ(Samples(), (std::vector<int16_t>{21 * 12192 / 41}));
}

TEST_F(Mmc5Test, EnvelopesAndLengthsRunOnThe2A03Sequencer) {
  Write(0x5015, 0x03);
  Write(0x5000, 0x00);
  Write(0x5004, 0x00);
  Write(0x5003, 0x08);
  Write(0x5007, 0x08);
  Write(0x4017, 0x80);  // one quarter and one half clock at once
  EXPECT_EQ(sound.mmc5Square1.volume, 14);
  EXPECT_EQ(sound.mmc5Square2.volume, 14);
  EXPECT_EQ(sound.mmc5Square1.lengthCounter, 253);
  EXPECT_EQ(sound.mmc5Square2.lengthCounter, 253);
  SoundRenderTo(7458);  // five-step step 1: quarter and half frame
  EXPECT_EQ(sound.mmc5Square1.volume, 13);
  EXPECT_EQ(sound.mmc5Square1.lengthCounter, 252);
  EXPECT_EQ(sound.mmc5Square2.lengthCounter, 252);
}

TEST_F(Mmc5Test, OtherChipsIgnoreTheMmc5) {
  for (int chip : {0, 1, 16, 32}) {
    SCOPED_TRACE(chip);
    StartEngine(chip);
    sound.ChannelEnable[kChDmc] = 0;
    Write(0x5015, 0x03);
    Write(0x5000, 0xBF);
    Write(0x5003, 0x09);
    Write(0x5010, 0x01);
    Write(0x5011, 0xFF);
    EXPECT_EQ(sound.mmc5Square1.enabled, 0);
    EXPECT_EQ(sound.mmc5Pcm.enabled, 0);
    // Even a voice set up by hand is neither stepped, clocked nor mixed.
    sound.mmc5Pcm.enabled = 1;
    sound.mmc5Pcm.level = 255;
    sound.mmc5Square1.envelopeEnabled = 1;
    sound.mmc5Square1.volume = 9;
    // This clocks the envelopes at once, so a square that was still being clocked would lose its
    // volume of 9. The PCM at 255 would sound 12192 if it were mixed.
    Write(0x4017, 0x80);
    RenderFor(82);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(sound.mmc5Square1.volume, 9);
  }
}

}  // namespace
}  // namespace brimtone::test
