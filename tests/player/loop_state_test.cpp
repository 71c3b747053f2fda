#include "player/loop_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "machine/machine_state.h"
#include "sound/sound_engine.h"

namespace brimtone {
namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// The engine plays the chips, so that their ports are decoded.
uint64_t SoundAfter(uint8_t expansion, const Writes& writes) {
  SoundReset(expansion);
  machine.expansion = expansion;
  LoopStateReset();
  for (const auto& [address, value] : writes) LoopStateNoteWrite(address, value);
  return LoopLeftHash();
}

// Two ways of programming the same registers leave the same sound (the
// address ports ending alike too); a register behind an address port is
// told apart from the others.
TEST(LoopStateTest, RegistersBehindAPortAreTheRegistersTheyProgram) {
  const uint8_t expansion = machine.expansion;
  struct Case {
    const char* what;
    uint8_t expansion;
    Writes a, b;
    bool same;
  } const cases[] = {
      {"2A03 register rewritten", 0, {{0x4002, 1}, {0x4002, 2}}, {{0x4002, 2}}, true},
      {"2A03 registers apart", 0, {{0x4002, 1}}, {{0x4003, 1}}, false},
      {"VRC7 through its port",
       2,
       {{0x9010, 0x10}, {0x9030, 7}, {0x9010, 0x20}, {0x9030, 9}},
       {{0x9010, 0x20}, {0x9030, 9}, {0x9010, 0x10}, {0x9030, 7}, {0x9010, 0x20}},
       true},
      {"VRC7 registers apart",
       2,
       {{0x9010, 0x10}, {0x9030, 7}},
       {{0x9010, 0x11}, {0x9030, 7}},
       false},
      {"5B through its port",
       32,
       {{0xC000, 1}, {0xE000, 5}, {0xC000, 8}, {0xE000, 15}},
       {{0xC000, 8}, {0xE000, 15}, {0xC000, 1}, {0xE000, 5}, {0xC000, 8}},
       true},
      {"Namco 163 port stepping on",
       16,
       {{0xF800, 0x80 | 0x7E}, {0x4800, 1}, {0x4800, 2}, {0x4800, 3}},
       {{0xF800, 0x7E}, {0x4800, 1}, {0xF800, 0x7F}, {0x4800, 2}, {0xF800, 0x80}, {0x4800, 3}},
       true},
      {"Namco 163 port held",
       16,
       {{0xF800, 0x10}, {0x4800, 1}, {0x4800, 2}},
       {{0xF800, 0x10}, {0x4800, 2}},
       true},
      {"Namco 163 wave bytes apart",
       16,
       {{0xF800, 0x10}, {0x4800, 1}},
       {{0xF800, 0x11}, {0x4800, 1}},
       false},
      {"FDS modulation entries in order",
       4,
       {{0x4088, 1}, {0x4088, 2}},
       {{0x4088, 2}, {0x4088, 1}},
       false},
      {"VRC6 registers apart", 1, {{0x9000, 3}}, {{0xA000, 3}}, false},
      // With several chips, each port is its own chip's.
      {"VRC6 beside VRC7", 3, {{0x9000, 5}, {0x9010, 6}}, {{0x9000, 6}, {0x9010, 6}}, false},
      // A mirror no chip decodes changes nothing.
      {"VRC6 mirror", 1, {{0x9000, 5}}, {{0x9000, 5}, {0x9004, 6}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SoundAfter(c.expansion, c.a) == SoundAfter(c.expansion, c.b), c.same);
  }
  machine.expansion = expansion;
  SoundReset(expansion);
}

// A read of the Namco 163's data port steps a stepping port as a write
// does, so that the bytes written after it land where the chip puts them.
TEST(LoopStateTest, ANamco163ReadStepsItsPort) {
  const uint8_t expansion = machine.expansion;
  const auto after = [](bool read) {
    SoundReset(16);
    machine.expansion = 16;
    LoopStateReset();
    LoopStateNoteWrite(0xF800, 0x80 | 0x10);
    if (read) LoopStateNoteRead(0x4800);
    LoopStateNoteWrite(0x4800, 5);
    return LoopLeftHash();
  };
  const Writes stepped = {{0xF800, 0x10}, {0x4800, 0}, {0xF800, 0x11}, {0x4800, 5}, {0xF800, 0x92}};
  EXPECT_EQ(after(true), SoundAfter(16, stepped));
  EXPECT_NE(after(false), after(true));
  machine.expansion = expansion;
  SoundReset(expansion);
}

}  // namespace
}  // namespace brimtone
