// Renders NTSC frames of a busy mix (both squares, triangle, noise and a
// looping DMC sample at the fastest rate, plus the MMC5 voices when asked)
// and reports seconds of audio rendered per second of wall time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/sound_engine.h"

namespace {

using namespace brimtone;

constexpr uint32_t kFrameCycles = 29781;
constexpr double kCpuClock = 1789772.75;
constexpr int kBufferBytes = 1570;

struct Write {
  uint16_t address;
  uint8_t value;
};

// The register writes of one frame's PLAY call, as a music driver makes them:
// a new note on every voice.
void WriteFrameNotes(uint32_t frame, uint32_t& cycle) {
  const uint8_t note = static_cast<uint8_t>(frame * 7);
  const Write writes[] = {
      {0x4000, 0x9F},
      {0x4002, note},
      {0x4003, 0x09},
      {0x4004, 0x5C},
      {0x4006, static_cast<uint8_t>(note + 3)},
      {0x4007, 0x08},
      {0x4008, 0xFF},
      {0x400A, static_cast<uint8_t>(note >> 1)},
      {0x400B, 0x0A},
      {0x400C, 0x1F},
      {0x400E, static_cast<uint8_t>(frame & 0x8F)},
      {0x400F, 0x08},
      {0x5000, 0x9F},
      {0x5002, note},
      {0x5003, 0x08},
      {0x5011, note},
  };
  for (const Write& write : writes) {
    cycle += 12;
    cycle += static_cast<uint32_t>(SoundWrite(write.address, write.value, cycle));
  }
}

void BM_RenderBusyFrames(benchmark::State& state) {
  const int expansion = static_cast<int>(state.range(0));
  std::vector<uint8_t> rom(0x8000);
  uint32_t seed = 12345;
  for (uint8_t& byte : rom) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  std::vector<uint8_t> buffer(kBufferBytes);

  SoundInit();
  SoundSetOutputOptions(1.5f, 1, 0);
  SoundSetClocks(0, static_cast<float>(kCpuClock), 7457.5f);
  SoundSetFormat(44100, 16, 1);
  SoundReset(expansion);
  for (int slot = 0; slot < 8; ++slot) SoundSetBankPointer(slot, rom.data() + slot * 0x1000);
  SoundSetCycle(0);
  SoundWrite(0x4015, 0x1F, 0);
  SoundWrite(0x5015, 0x03, 0);
  SoundWrite(0x5010, 0x01, 0);
  SoundWrite(0x4010, 0x4F, 0);  // looping, 54 cycles per bit
  SoundWrite(0x4012, 0x00, 0);
  SoundWrite(0x4013, 0xFF, 0);
  SoundWrite(0x4015, 0x1F, 0);

  uint32_t frame = 0;
  uint32_t carry = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    SoundSetCycle(carry);
    SoundSetBuffer(buffer.data(), kBufferBytes);
    uint32_t cycle = carry;
    WriteFrameNotes(frame++, cycle);
    // The DMC's stall at the frame end starts the next frame.
    carry = static_cast<uint32_t>(SoundRenderTo(kFrameCycles));
    bytes += SoundTakeBytes(0);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameCycles / kCpuClock,
                         benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderBusyFrames)->Arg(0)->Arg(8)->ArgName("expansion");

}  // namespace
