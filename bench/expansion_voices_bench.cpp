#include <benchmark/benchmark.h>

#include <cstdint>

#include "sound/n163/n163.h"
#include "sound/vrc6/vrc6.h"

namespace brimtone {
namespace {

constexpr uint32_t kFrameCycles = 29781;
constexpr uint32_t kSpan = 41;  // about one output sample at 44100 Hz
const uint8_t kAllEnabled[19] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// One frame of spans, each followed by a mix, as the rendering loop does.
template <void (*Render)(uint32_t), void (*Mix)(int32_t, const uint8_t*, bool, int32_t&, int32_t&)>
void RenderFrames(benchmark::State& state) {
  int32_t left = 0, right = 0;
  for (auto _ : state) {
    for (uint32_t done = 0; done < kFrameCycles; done += kSpan) {
      Render(kSpan);
      Mix(static_cast<int32_t>(kSpan), kAllEnabled, true, left, right);
    }
    benchmark::DoNotOptimize(left);
  }
  state.SetItemsProcessed(state.iterations() * kFrameCycles);
}

// Both pulses and the sawtooth at their highest usable pitch: the most timer
// events per span.
void Vrc6Frame(benchmark::State& state) {
  for (int channel = 5; channel <= 7; ++channel) BuildVrc6Tables(channel, 6144, 6144);
  Vrc6Reset();
  const uint8_t period = static_cast<uint8_t>(state.range(0));
  for (uint16_t base : {uint16_t{0x9000}, uint16_t{0xA000}, uint16_t{0xB000}}) {
    Vrc6Write(base, 0x5F);
    Vrc6Write(static_cast<uint16_t>(base + 1), period);
    Vrc6Write(static_cast<uint16_t>(base + 2), 0x80);
  }
  RenderFrames<RenderVrc6, MixVrc6>(state);
}
BENCHMARK(Vrc6Frame)->Arg(1)->Arg(0x40)->Unit(benchmark::kMicrosecond);

// All eight voices at the given frequency: with eight voices each steps
// 8 * 983040 / frequency cycles apart.
void N163Frame(benchmark::State& state) {
  SetN163Clock(1789772.75f);
  for (int k = 0; k < 8; ++k) BuildN163Tables(k, 12288, 12288);
  N163Reset();
  const auto frequency = static_cast<uint32_t>(state.range(0));
  N163Write(0xF800, 0x80);
  for (int i = 0; i < 0x40; ++i) N163Write(0x4800, static_cast<uint8_t>(i * 37));
  for (int k = 0; k < 8; ++k) {
    N163Write(0xF800, static_cast<uint8_t>(0x80 | (0x40 + 8 * k)));
    N163Write(0x4800, frequency & 0xFF);
    N163Write(0x4800, 0);
    N163Write(0x4800, (frequency >> 8) & 0xFF);
    N163Write(0x4800, 0);
    N163Write(0x4800, static_cast<uint8_t>(0xE0 | ((frequency >> 16) & 3)));
    N163Write(0x4800, 0);
    N163Write(0x4800, static_cast<uint8_t>(4 * k));
    N163Write(0x4800, k == 7 ? 0x7F : 0x0F);
  }
  RenderFrames<RenderN163, MixN163>(state);
}
BENCHMARK(N163Frame)->Arg(0x3FFFF)->Arg(0x8000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brimtone
