// Renders 600 seconds of each NSF in-process and reports the real-time
// multiple (seconds of audio per second of wall time) and the emulated CPU
// cycles per second. Where libgme is installed, the same file, track and
// duration are rendered with it too, and the ratio of the multiples is shown.
//   render_bench [--benchmark_filter=...] [FILE.nsf ...]
// Without file arguments it takes the demos, the benchmark's own loads
// (bench/nsf) and the shared test files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"

#ifdef BRIMTONE_HAVE_GME
#include <gme/gme.h>
#endif

namespace {

using namespace brimtone;

constexpr double kSeconds = 600.0;
constexpr double kFramesPerSecond = 1789772.75 / kFrameCycles;

// Real-time multiples by file, for the closing comparison table.
std::map<std::string, double> brimtoneMultiple, gmeMultiple;

bool Load(const std::string& path) {
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  return machine.loaded;
}

// With --benchmark_repetitions, the table shows each side's best run: on a
// shared machine the slower runs measure the neighbours.
void KeepBest(double& best, double multiple) {
  if (multiple > best) best = multiple;
}

void BrimtoneRender(benchmark::State& state, const std::string& path) {
  static bool engineReady = (FrameInitSound(), true);
  (void)engineReady;
  if (!Load(path)) {
    state.SkipWithError("file refused");
    return;
  }
  const int frames = static_cast<int>(std::ceil(kSeconds * kFramesPerSecond));
  static uint8_t buffer[kBufferBytes];
  double cycles = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    machine.currentTrack = static_cast<uint8_t>(machine.header.startingSong - 1);
    FramePlaySetup();
    for (int i = 0; i < frames; ++i) {
      const uint32_t start = machine.cycleCount;
      FrameRun(buffer, kBufferBytes);
      cycles += machine.cycleCount - start;
      benchmark::DoNotOptimize(FrameEnd());
    }
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - begin;
  KeepBest(brimtoneMultiple[path],
           kSeconds * static_cast<double>(state.iterations()) / wall.count());
  state.counters["realtime_x"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_cycles_per_s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
}

#ifdef BRIMTONE_HAVE_GME
void GmeRender(benchmark::State& state, const std::string& path) {
  Music_Emu* emu = nullptr;
  if (gme_open_file(path.c_str(), &emu, 44100) != nullptr) {
    state.SkipWithError("libgme refused the file");
    return;
  }
  Load(path);  // for the starting track
  const int track = machine.loaded ? machine.header.startingSong - 1 : 0;
  static short samples[8192];
  const long total = static_cast<long>(kSeconds * 44100) * 2;  // stereo
  gme_ignore_silence(emu, 1);
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    gme_start_track(emu, track);
    gme_set_fade(emu, static_cast<int>(kSeconds * 1000) * 2);  // no fade within the run
    for (long done = 0; done < total; done += 8192) gme_play(emu, 8192, samples);
    benchmark::DoNotOptimize(samples[0]);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - begin;
  KeepBest(gmeMultiple[path], kSeconds * static_cast<double>(state.iterations()) / wall.count());
  gme_delete(emu);
  state.counters["realtime_x"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
#endif

std::vector<std::string> DefaultFiles() {
  std::vector<std::string> files;
  for (const char* dir : {BRIMTONE_DEMO_DIR, BRIMTONE_BENCH_NSF_DIR, BRIMTONE_SHARED_NSF_DIR}) {
    std::error_code error;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.path().extension() == ".nsf") found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> files(argv + 1, argv + argc);
  if (files.empty()) files = DefaultFiles();
  for (const auto& file : files) {
    const std::string name = std::filesystem::path(file).filename().string();
    benchmark::RegisterBenchmark(("brimtone/" + name).c_str(), BrimtoneRender, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
#ifdef BRIMTONE_HAVE_GME
    benchmark::RegisterBenchmark(("libgme/" + name).c_str(), GmeRender, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
#endif
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%-28s %14s %14s %8s\n", "file", "brimtone x", "libgme x", "ratio");
  for (const auto& [path, multiple] : brimtoneMultiple) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto gme = gmeMultiple.find(path);
    if (gme == gmeMultiple.end()) {
      std::printf("%-28s %14.1f %14s %8s\n", name.c_str(), multiple, "-", "-");
    } else {
      std::printf("%-28s %14.1f %14.1f %8.2f\n", name.c_str(), multiple, gme->second,
                  multiple / gme->second);
    }
  }
  return 0;
}
