// The cost of the loop search: 20 minutes of a busy track searched without
// a loop being found, against the same frames played without the search,
// and the memory the search's records take.
//   loop_search_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/loop_search.h"

namespace {

using namespace brimtone;

constexpr double kMinutes = 20;

// Pently's fifth demo song: five voices, a driver busy every frame, and no
// loop within an hour.
std::string BusySong() { return std::string(BRIMTONE_SHARED_NSF_DIR) + "/pently_music.nsf"; }
constexpr uint8_t kBusyTrack = 4;

bool Load() {
  if (!std::filesystem::exists(BusySong())) return false;
  std::snprintf(nsfPath, sizeof nsfPath, "%s", BusySong().c_str());
  FrameInitSound();
  LoadNsf();
  machine.currentTrack = kBusyTrack;
  return machine.loaded;
}

uint64_t Frames() { return static_cast<uint64_t>(kMinutes * 60 * 1789772.75 / kFrameCycles); }

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Search(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("shared pently_music.nsf absent");
    return;
  }
  const long before = PeakKilobytes();
  for (auto _ : state) {
    const LoopSearchResult result = SearchLoop(Frames());
    if (result.kind != LoopSearchResult::NoLoop) state.SkipWithError("a loop was found");
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_kb_added"] = static_cast<double>(PeakKilobytes() - before);
  state.counters["minutes"] = kMinutes;
}

void BM_PlainFrames(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("shared pently_music.nsf absent");
    return;
  }
  uint8_t buffer[kBufferBytes];
  for (auto _ : state) {
    FramePlaySetup();
    for (uint64_t frame = 0; frame < Frames(); ++frame) {
      FrameRun(buffer, kBufferBytes);
      benchmark::DoNotOptimize(FrameEnd());
    }
  }
  state.counters["minutes"] = kMinutes;
}

// The plain frames first, so that the search's added peak is its own.
BENCHMARK(BM_PlainFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
