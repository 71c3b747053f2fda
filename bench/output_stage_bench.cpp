// The output filter's share of a render: each file rendered in-process
// without a filter and through each filter, in turns, and the extra time of
// each filter over the unfiltered render of the same turn, as a median over
// the turns (on a shared machine, runs close in time compare best).
//   output_stage_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"

namespace {

using namespace brimtone;

constexpr double kSeconds = 120.0;
constexpr int kTurns = 7;

double RenderSeconds(OutputFilter filter, int frames) {
  OutputSettings output;
  output.filter = filter;
  FrameSetOutput(output);
  static uint8_t buffer[kBufferBytes];
  const auto begin = std::chrono::steady_clock::now();
  machine.currentTrack = static_cast<uint8_t>(machine.header.startingSong - 1);
  FramePlaySetup();
  for (int i = 0; i < frames; ++i) {
    FrameRun(buffer, kBufferBytes);
    benchmark::DoNotOptimize(FrameEnd());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void FilterCost(benchmark::State& state, const std::string& path) {
  static bool engineReady = (FrameInitSound(), true);
  (void)engineReady;
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  if (!machine.loaded) {
    state.SkipWithError("file refused");
    return;
  }
  const int frames = static_cast<int>(std::ceil(kSeconds * 1789772.75 / kFrameCycles));
  std::vector<double> famicom, nes;
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      const double none = RenderSeconds(OutputFilter::kNone, frames);
      famicom.push_back(RenderSeconds(OutputFilter::kFamicom, frames) / none - 1);
      nes.push_back(RenderSeconds(OutputFilter::kNes, frames) / none - 1);
    }
  }
  state.counters["famicom_pct"] = 100 * Median(famicom);
  state.counters["nes_pct"] = 100 * Median(nes);
}

}  // namespace

BENCHMARK_CAPTURE(FilterCost, demo, std::string(BRIMTONE_DEMO_DIR) + "/demo.nsf")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(FilterCost, n163_demo, std::string(BRIMTONE_DEMO_DIR) + "/n163_demo.nsf")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(FilterCost, db_apu, std::string(BRIMTONE_SHARED_NSF_DIR) + "/db_apu.nsf")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(FilterCost, pently_music,
                  std::string(BRIMTONE_SHARED_NSF_DIR) + "/pently_music.nsf")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
