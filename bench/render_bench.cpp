// Renders 600 seconds of each NSF in-process and reports the real-time
// multiple (seconds of audio per second of wall time) and the emulated CPU
// cycles per second. Where libgme is installed, the same file, track and
// duration are rendered with it too; the closing table gives both sides' best
// and median repetitions and the median ratio of repetitions paired in order,
// then that ratio's median over the files whose chips libgme plays and the
// files among them below 1.0.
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
#include "sound/sound_state.h"
#include "support/yes_host.h"

#ifdef BRIMTONE_HAVE_GME
#include <gme/gme.h>
#endif

namespace {

using namespace brimtone;

constexpr double kSeconds = 600.0;
constexpr double kFramesPerSecond = 1789772.75 / kFrameCycles;

// Each repetition's real-time multiple by file, for the closing table.
std::map<std::string, std::vector<double>> brimtoneMultiples, gmeMultiples;
// Each file's expansion byte: the summary counts the files whose chips
// libgme plays (Debian's 0.6.3 opens VRC7 and FDS files without their
// voices and has no MMC5).
std::map<std::string, uint8_t> expansions;
constexpr uint8_t kChipsLibgmePlays = kChipVrc6 | kChipN163 | kChipSunsoft5b;

bool Load(const std::string& path) {
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  return machine.loaded;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The ratio of the two sides' multiples in each repetition, paired by their
// order: on a shared machine a ratio of runs close in time says more than
// the ratio of two medians.
double MedianRatio(const std::vector<double>& brimtone, const std::vector<double>& gme) {
  std::vector<double> ratios;
  for (size_t i = 0; i < brimtone.size() && i < gme.size(); ++i) {
    ratios.push_back(brimtone[i] / gme[i]);
  }
  return Median(ratios);
}

void BrimtoneRender(benchmark::State& state, const std::string& path) {
  static bool engineReady = (FrameInitSound(), true);
  (void)engineReady;
  if (!Load(path)) {
    state.SkipWithError("file refused");
    return;
  }
  expansions[path] = machine.header.expansion;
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
  brimtoneMultiples[path].push_back(kSeconds * static_cast<double>(state.iterations()) /
                                    wall.count());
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
  gmeMultiples[path].push_back(kSeconds * static_cast<double>(state.iterations()) / wall.count());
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
  // Files of another version number (NSF2) are rendered too.
  static test::YesHost host;
  SetHost(&host);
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

  // Each side's best and median repetition, and the median of the ratios
  // of repetitions paired in order.
  std::printf("\n%-28s %10s %10s %6s %10s %10s %6s\n", "file", "brimtone x", "libgme x", "ratio",
              "median x", "median x", "paired");
  std::printf("%-28s %10s %10s %6s %10s %10s %6s\n", "", "best", "best", "best", "brimtone",
              "libgme", "median");
  for (const auto& [path, multiples] : brimtoneMultiples) {
    const std::string name = std::filesystem::path(path).filename().string();
    const double best = *std::max_element(multiples.begin(), multiples.end());
    const auto gme = gmeMultiples.find(path);
    if (gme == gmeMultiples.end()) {
      std::printf("%-28s %10.1f %10s %6s %10.1f %10s %6s\n", name.c_str(), best, "-", "-",
                  Median(multiples), "-", "-");
      continue;
    }
    const double gmeBest = *std::max_element(gme->second.begin(), gme->second.end());
    std::printf("%-28s %10.1f %10.1f %6.2f %10.1f %10.1f %6.2f\n", name.c_str(), best, gmeBest,
                best / gmeBest, Median(multiples), Median(gme->second),
                MedianRatio(multiples, gme->second));
  }
  std::vector<double> ratios;
  std::string below;
  for (const auto& [path, multiples] : brimtoneMultiples) {
    const auto gme = gmeMultiples.find(path);
    if (gme == gmeMultiples.end() || (expansions[path] & ~kChipsLibgmePlays) != 0) continue;
    const double ratio = MedianRatio(multiples, gme->second);
    ratios.push_back(ratio);
    if (ratio < 1.0) below += " " + std::filesystem::path(path).filename().string();
  }
  if (!ratios.empty()) {
    std::printf("\nfiles whose chips libgme plays: %zu; their median paired ratio: %.2f\n",
                ratios.size(), Median(ratios));
    std::printf("below 1.0:%s\n", below.empty() ? " none" : below.c_str());
  }
  return 0;
}
