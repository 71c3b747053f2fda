/*
 * Checks how channel settings become output levels, first as a left and right gain, then as the
 * per-channel tables indexed by a raw channel value, and last in rendered samples. Everything
 * works on the shared `sound` state that the fixture starts. Fields written directly reach the
 * tables only through a rebuild, whereas the output options take effect in the call itself.
 */
#include "sound/level_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {
namespace {

using LevelTablesTest = SoundEngineTest;

// The gain is full scale x volume / 255 x master, cut to an integer: 4096 x 128 / 255 gives 2056.
// In stereo, pan fades only the opposite side: at pan 64, left is 6144 x 63 / 127 = 3047 and right
// stays 6144.
TEST_F(LevelTablesTest, ChannelGainFromVolumePanAndMaster) {
  struct Case {
    uint16_t fullScale;
    uint8_t volume;
    int8_t pan;
    int channels;
    float master;
    int32_t left;
    int32_t right;
  };
  const Case cases[] = {
      {4096, 255, 0, 1, 1.5f, 6144, 6144},
      {8192, 255, 0, 1, 1.5f, 12288, 12288},
      {16384, 255, 0, 1, 1.5f, 24576, 24576},
      {4096, 255, 64, 2, 1.5f, 3047, 6144},
      {4096, 255, -64, 2, 1.5f, 6144, 3047},
      {4096, 255, -127, 2, 1.5f, 6144, 0},
      {4096, 255, 127, 2, 1.5f, 0, 6144},
      {4096, 255, 64, 1, 1.5f, 6144, 6144},  // mono
      {4096, 0, 0, 1, 1.5f, 0, 0},
      {4096, 255, 0, 1, 0.0f, 0, 0},
      {4096, 128, 0, 1, 1.0f, 2056, 2056},
      {4096, 255, 0, 1, 1.0f, 4096, 4096},
      {4096, 255, -128, 2, 1.5f, 6144, 0},  // counts as fully left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fullScale << " vol " << int{c.volume} << " pan "
                                    << int{c.pan} << " x" << c.channels << " master " << c.master);
    StartEngine(0);
    SoundSetFormat(44100, 16, c.channels);
    sound.MasterVolume = c.master;
    sound.ChannelVolume[kChSquare1] = c.volume;
    sound.ChannelPan[kChSquare1] = c.pan;
    // Starts at -1 because several cases expect 0, which an unwritten result must not match.
    int32_t left = -1;
    int32_t right = -1;
    ChannelGain(kChSquare1, c.fullScale, left, right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

// Levels truncate toward zero: square step 1 is 6144 / 15 = 409. The DMC is centred on 64 at 192 a
// step, so 127 gives 63 x 192 = 12096. The triangle repeats its top step and peaks at 7 x 768
// above zero but 8 x 768 below.
TEST_F(LevelTablesTest, TablesAtTheProgramsSettings) {
  struct Case {
    const int16_t* table;
    int index;
    int16_t level;
  };
  const Case cases[] = {
      {sound.square1.tableLeft, 0, 0},         {sound.square1.tableLeft, 1, 409},
      {sound.square1.tableLeft, 15, 6144},     {sound.noise.tableRight, 15, 6144},
      {sound.dmc.tableLeft, 0, -12288},        {sound.dmc.tableLeft, 64, 0},
      {sound.dmc.tableLeft, 127, 12096},       {sound.triangle.tableLeft, 1, 768},
      {sound.triangle.tableLeft, 7, 5376},     {sound.triangle.tableLeft, 8, 5376},
      {sound.triangle.tableLeft, 23, -6144},   {sound.triangle.tableLeft, 24, -6144},
      {sound.triangle.tableLeft, 16, -768},    {sound.mmc5Pcm.tableLeft, 0, -12288},
      {sound.mmc5Pcm.tableLeft, 128, 0},       {sound.mmc5Pcm.tableLeft, 255, 12192},
      {sound.mmc5Square2.tableLeft, 15, 6144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(c.table[c.index], c.level);
  }
}

// Negative arguments leave their setting alone, so the master stays at 1.5.
TEST_F(LevelTablesTest, SymmetricTrianglePeaksAtTheFullGain) {
  SoundSetOutputOptions(-1.0f, -1, 1);
  const int16_t* table = sound.triangle.tableLeft;
  const std::vector<int16_t> expected = {0,     768,   1536,  2304,  3072,  3840,  4608,  5376,
                                         6144,  5376,  4608,  3840,  3072,  2304,  1536,  768,
                                         0,     -768,  -1536, -2304, -3072, -3840, -4608, -5376,
                                         -6144, -5376, -4608, -3840, -3072, -2304, -1536, -768};
  EXPECT_EQ(std::vector<int16_t>(table, table + 32), expected);
}

// The gain is clamped before it is spread over the table: the DMC's 16384 x 3 becomes 32767, and
// -64 / 128 of that is -16383.
TEST_F(LevelTablesTest, ExcessiveMasterVolumeClampsInsteadOfWrapping) {
  SoundSetOutputOptions(3.0f, -1, -1);
  EXPECT_EQ(sound.dmc.tableLeft[0], -16383);
  EXPECT_EQ(sound.dmc.tableLeft[127], 16127);
  EXPECT_EQ(sound.square1.tableLeft[15], 12288);
  SoundSetOutputOptions(1e30f, -1, -1);
  EXPECT_EQ(sound.square1.tableLeft[15], 32767);
  EXPECT_EQ(sound.triangle.tableLeft[23], -32767);
}

TEST_F(LevelTablesTest, RebuildTouchesOnlyTheMaskedChannels) {
  sound.ChannelVolume[kChSquare1] = 0;
  sound.ChannelVolume[kChNoise] = 0;
  sound.ChannelVolume[kChDmc] = 0;
  SoundRebuildTables((1 << kChNoise) | (1 << 25));  // bits above 18 are ignored
  EXPECT_EQ(sound.noise.tableLeft[15], 0);
  EXPECT_EQ(sound.square1.tableLeft[15], 6144);
  EXPECT_EQ(sound.dmc.tableLeft[0], -12288);
  SoundRebuildTables(-1);
  EXPECT_EQ(sound.square1.tableLeft[15], 0);
  EXPECT_EQ(sound.dmc.tableLeft[0], 0);
}

TEST_F(LevelTablesTest, StereoPanSplitsARenderedSquare) {
  SoundSetFormat(44100, 16, 2);
  sound.ChannelPan[kChSquare1] = -127;
  SoundRebuildTables(1 << kChSquare1);
  // The DMC rests at a nonzero level, which would otherwise show up on the right.
  sound.ChannelEnable[kChDmc] = 0;
  // Enabling comes first, since a disabled square ignores the length load from $4003.
  Write(0x4015, 0x01);
  Write(0x4000, 0xBF);
  Write(0x4002, 0x00);
  Write(0x4003, 0x01);
  RenderFor(2000);
  ASSERT_GT(sound.bytesWritten, 0);
  bool heardLeft = false;
  // Each stereo frame is four bytes, left then right, low byte first.
  for (int i = 0; i + 3 < sound.bytesWritten; i += 4) {
    const auto left = static_cast<int16_t>(buffer[i] | buffer[i + 1] << 8);
    const auto right = static_cast<int16_t>(buffer[i + 2] | buffer[i + 3] << 8);
    heardLeft = heardLeft || left != 0;
    EXPECT_EQ(right, 0);
  }
  EXPECT_TRUE(heardLeft);
}

}  // namespace
}  // namespace brimtone::test
