// Several expansion chips at once: each answers at its exact ports alone,
// $E000 is the 5B's where it is there, and a chip sounds in a set as it
// does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/n163/n163_chip.h"
#include "sound/render/render_loop.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/vrc6/vrc6_voices.h"
#include "sound/vrc7/vrc7_voices.h"

namespace brimtone::test {
namespace {

class ChipSetTest : public SoundEngineTest {
 protected:
  void Start(int expansion) {
    vrc6Voices = {};
    n163Chip = {};
    vrc7Voices = {};
    StartEngine(expansion);
  }
};

TEST_F(ChipSetTest, EachChipAnswersAtItsExactPortsWhereMirrorsWouldCollide) {
  using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
  struct Case {
    const char* what;
    int expansion;
    Writes writes;
    std::function<bool()> holds;
  } cases[] = {
      // $9000 is the VRC6's pulse 1, $9010 the VRC7's select: neither takes
      // the other's, though a mirrored decode of either page would.
      {"VRC6 $9000 beside the VRC7",
       0x03,
       {{0x9000, 0x7F}},
       [] { return vrc6Voices.pulse[0].volume == 15 && vrc7Voices.chip.address == 0; }},
      {"VRC7 $9010 beside the VRC6",
       0x03,
       {{0x9010, 0x25}},
       [] { return vrc7Voices.chip.address == 0x25 && vrc6Voices.pulse[0].volume == 0; }},
      {"VRC7 $9030 beside the VRC6",
       0x03,
       {{0x9010, 0x30}, {0x9030, 0x4A}},
       [] { return vrc7Voices.chip.channel[0].volume == 10 && vrc6Voices.pulse[0].duty == 0; }},
      {"VRC6 $9003 is no port beside the VRC7",
       0x03,
       {{0x9003, 0x7F}},
       [] { return vrc6Voices.pulse[0].volume == 0 && vrc7Voices.chip.address == 0; }},
      // $E000 is the 5B's data port, $F800 the Namco 163's address port.
      {"5B $E000 beside the Namco 163",
       0x30,
       {{0xC000, 0x08}, {0xE000, 0x0C}},
       [] { return s5bChip.regs[8] == 0x0C && n163Chip.address == 0; }},
      {"Namco 163 $F800 beside the 5B",
       0x30,
       {{0xF800, 0x45}},
       [] { return n163Chip.address == 0x45 && s5bChip.regs[8] == 0; }},
      // Where both claim $E000 the 5B takes it: a value with bit 6 set,
      // which would silence the VRC7, leaves it playing.
      {"$E000 with the 5B and the VRC7",
       0x22,
       {{0xC000, 0x08}, {0xE000, 0x4F}},
       [] { return s5bChip.regs[8] == 0x0F && vrc7Voices.chip.silenced == 0; }},
      {"$E000 with the VRC7 alone",
       0x02,
       {{0xC000, 0x08}, {0xE000, 0x4F}},
       [] { return s5bChip.regs[8] == 0 && vrc7Voices.chip.silenced != 0; }},
      {"the VRC7's ports work beside the 5B",
       0x22,
       {{0x9010, 0x30}, {0x9030, 0x4A}},
       [] { return vrc7Voices.chip.channel[0].volume == 10; }},
      // A chip the header does not name answers nowhere.
      {"the 5B's ports in a set without it",
       0x1F,
       {{0xC000, 0x08}, {0xE000, 0x0C}},
       [] { return s5bChip.regs[8] == 0 && vrc7Voices.chip.silenced == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.expansion);
    for (const auto& [address, value] : c.writes) Write(address, value);
    RenderFor(100);
    EXPECT_TRUE(c.holds());
  }
}

// One chip's voice in a set renders the bytes it renders alone, through
// both forms of the render loop: each chip keeps its level and its course.
TEST_F(ChipSetTest, AChipInASetSoundsAsItDoesAlone) {
  struct Case {
    int chip;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
  } cases[] = {
      {0x01, {{0x9000, 0x7F}, {0x9001, 0x80}, {0x9002, 0x81}}},
      {0x02,
       {{0x9010, 0x10},
        {0x9030, 0xAC},
        {0x9010, 0x30},
        {0x9030, 0x10},
        {0x9010, 0x20},
        {0x9030, 0x18}}},
      {0x04,
       {{0x4080, 0xA0},
        {0x4089, 0x80},
        {0x4040, 0x3F},
        {0x4089, 0x00},
        {0x4082, 0x00},
        {0x4083, 0x04}}},
      {0x08, {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xC0}, {0x5003, 0x00}}},
      {0x10,
       {{0xF800, 0x80},
        {0x4800, 0xF0},
        {0xF800, 0xF8},
        {0x4800, 0x00},
        {0x4800, 0x00},
        {0x4800, 0x10},
        {0x4800, 0x00},
        {0x4800, 0x18},
        {0x4800, 0x00},
        {0x4800, 0x00},
        {0x4800, 0x0F}}},
      {0x20,
       {{0xC000, 0x07},
        {0xE000, 0x3E},
        {0xC000, 0x00},
        {0xE000, 0x80},
        {0xC000, 0x08},
        {0xE000, 0x0F}}},
  };
  for (const bool spanBySpan : {false, true}) {
    renderSpanBySpan = spanBySpan;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << "chip " << c.chip << (spanBySpan ? " span by span" : ""));
      std::vector<int16_t> samples[2];
      for (const int expansion : {c.chip, 0x3F}) {
        Start(expansion);
        uint32_t cycle = 0;
        for (const auto& [address, value] : c.writes) SoundWrite(address, value, cycle += 40);
        RenderFor(60000);
        samples[expansion == 0x3F] = Samples();
      }
      ASSERT_GT(samples[0].size(), 1000u);
      const auto [low, high] = std::minmax_element(samples[0].begin(), samples[0].end());
      EXPECT_GT(*high - *low, 1000) << "the voice sounds";
      EXPECT_TRUE(samples[0] == samples[1]);
    }
  }
  renderSpanBySpan = false;
}

}  // namespace
}  // namespace brimtone::test
