#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/pending_writes.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"

namespace brimtone::test {

inline constexpr float kNtscClock = 1789772.75f;
inline constexpr uint32_t kFrame = 29781;

// A freshly initialised engine as the play thread sets it up (NTSC clock,
// 44100 Hz 16-bit mono, master volume 1.5), with the eight bank slots over a
// 32 KB test ROM at $8000 and a buffer large enough for seconds of output.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(0); }

  void StartEngine(int expansion, int smoothing = 0) {
    sound = SoundEngine{};
    SoundInit();
    SoundSetOutputOptions(1.5f, smoothing, 0);
    SoundSetClocks(0, kNtscClock, 7457.5f);
    SoundSetFormat(44100, 16, 1);
    SoundReset(expansion);
    for (int slot = 0; slot < 8; ++slot) SoundSetBankPointer(slot, rom.data() + slot * 0x1000);
    buffer.assign(1 << 20, 0);
    SoundSetBuffer(buffer.data(), static_cast<int>(buffer.size()));
  }

  // The ROM byte the CPU would see at a cartridge address $8000-$FFFF.
  uint8_t& Rom(uint16_t address) { return rom[address - 0x8000]; }

  // A write at the engine's current cycle: applied without rendering.
  void Write(uint16_t address, uint8_t value) { SoundWrite(address, value, sound.currentCycle); }
  uint8_t Read(uint16_t address, uint8_t callerByte = 0) {
    uint8_t value = callerByte;
    SoundRead(address, &value, sound.currentCycle);
    return value;
  }
  int RenderFor(uint32_t cycles) { return SoundRenderTo(sound.currentCycle + cycles); }

  // The 16-bit mono samples written since the buffer was set or rewound.
  std::vector<int16_t> Samples() const {
    FlushPendingWrites();
    std::vector<int16_t> samples;
    for (int i = 0; i + 1 < sound.bytesWritten; i += 2) {
      samples.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
    return samples;
  }

  // A triangle that holds one constant level (length 0 keeps it on its step).
  static void HoldTriangleAt(int16_t left, int16_t right) {
    for (int16_t& level : sound.triangle.tableLeft) level = left;
    for (int16_t& level : sound.triangle.tableRight) level = right;
  }

  std::vector<uint8_t> rom = std::vector<uint8_t>(0x8000, 0);
  std::vector<uint8_t> buffer;
};

}  // namespace brimtone::test
