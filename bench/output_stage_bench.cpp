// The output filter's share of a render: each file rendered in-process
// without a filter and through each filter, in turns, and the extra time of
// each filter over the unfiltered render of the same turn, as a median over
// the turns (on a shared machine, runs close in time compare best). And
// the Famicom's high-pass alone through each of its block paths, in
// samples a second.
//   output_stage_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/block_high_pass.h"
#include "player/frame_loop.h"
#include "sound/render/host_cpu.h"

namespace {

using namespace brimtone;

constexpr double kSeconds = 120.0;
constexpr int kTurns = 7;

// The SIMD paths the host offers, or fewer, as a host without AVX-512 or
// without AVX2 would take them.
enum class Path { kHost, kAvx2, kPortable };

bool TakePath(Path path) {
#if BRIMTONE_HAVE_AVX2_PATHS
  avx512TurnedOff = path != Path::kHost;
  avx2TurnedOff = path == Path::kPortable;
  return true;
#else
  return path == Path::kHost;
#endif
}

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

void FilterCost(benchmark::State& state, const std::string& path, Path simd) {
  static bool engineReady = (FrameInitSound(), true);
  (void)engineReady;
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  if (!machine.loaded) {
    state.SkipWithError("file refused");
    return;
  }
  if (!TakePath(simd)) {
    state.SkipWithError("no such path here");
    return;
  }
  const int frames = static_cast<int>(std::ceil(kSeconds * 1789772.75 / kFrameCycles));
  std::vector<double> famicom, nes;
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      const double none = RenderSeconds(OutputFilter::kNone, frames);
      famicom.push_back(RenderSeconds(OutputFilter::kFamicom, frames) / none - 1);
      if (simd == Path::kHost) nes.push_back(RenderSeconds(OutputFilter::kNes, frames) / none - 1);
    }
  }
  TakePath(Path::kHost);
  state.counters["famicom_pct"] = 100 * Median(famicom);
  if (!nes.empty()) state.counters["nes_pct"] = 100 * Median(nes);
}

// A second of music-like input at 44.1 kHz, filtered again and again.
void HighPassAlone(benchmark::State& state, Path path) {
  constexpr int kBlocks = 44100 / BlockHighPass::kBlockSamples;
  std::vector<int32_t> input(kBlocks * BlockHighPass::kBlockSamples);
  std::mt19937 random(37);
  for (size_t i = 0; i < input.size(); ++i) {
    input[i] = (i / 50 % 2 ? 9000 : -9000) + static_cast<int32_t>(random() % 4001) - 2000;
  }
  std::vector<uint8_t> out(2 * input.size());
  BlockHighPass filter;
  filter.Configure(0.9947);
  if (!TakePath(path)) {
    state.SkipWithError("no such path here");
    return;
  }
  for (auto _ : state) {
    FilterBlocks(filter, input.data(), kBlocks, 1 << 16, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  TakePath(Path::kHost);
  // Samples a second: 1e9 over it is the time a sample.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

BENCHMARK_CAPTURE(HighPassAlone, host, Path::kHost);
BENCHMARK_CAPTURE(HighPassAlone, avx2, Path::kAvx2);
BENCHMARK_CAPTURE(HighPassAlone, portable, Path::kPortable);

// Each file's cost through each path.
void RegisterFilterCosts() {
  const std::string demo = BRIMTONE_DEMO_DIR;
  const std::string shared = BRIMTONE_SHARED_NSF_DIR;
  const std::string loads = BRIMTONE_BENCH_NSF_DIR;
  const std::pair<const char*, std::string> files[] = {
      {"demo", demo + "/demo.nsf"},
      {"n163_demo", demo + "/n163_demo.nsf"},
      {"db_apu", shared + "/db_apu.nsf"},
      {"pently_music", shared + "/pently_music.nsf"},
      {"tracker_mmc5", loads + "/tracker_mmc5.nsf"},
      {"tracker_vrc6", loads + "/tracker_vrc6.nsf"}};
  const std::pair<const char*, Path> paths[] = {
      {"host", Path::kHost}, {"avx2", Path::kAvx2}, {"portable", Path::kPortable}};
  for (const auto& [name, file] : files) {
    for (const auto& [pathName, path] : paths) {
      benchmark::RegisterBenchmark((std::string("FilterCost/") + name + "/" + pathName).c_str(),
                                   FilterCost, file, path)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}

[[maybe_unused]] const bool registered = (RegisterFilterCosts(), true);

}  // namespace
