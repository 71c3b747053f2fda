// The play thread's CPU time per second of playback. Each file plays for a
// few seconds into an in-memory device that hands buffers back at real-time
// pace, one frame's time per buffer, as a sound card would; the thread's own
// CPU clock, from opening the device to closing it, is divided by the
// emulated time of the frames it queued. Frames count rather than bytes: a
// routine that runs on past the frame end leaves its buffer part-filled.
// Target: under 2 % of one core.
//   playback_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/memory_wave_output.h"
#include "player/play_thread.h"

namespace {

using namespace brimtone;

constexpr double kSeconds = 3.0;
constexpr double kFramesPerSecond = 1789772.75 / kFrameCycles;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The in-memory device, reading the CPU clock of the thread that opens and
// closes it: the play thread.
class MeteredOutput final : public WaveOutput {
 public:
  MeteredOutput(MemoryWaveDevice& device, std::atomic<double>& cpuSeconds)
      : output_(device), cpuSeconds_(cpuSeconds) {}
  bool Open() override {
    openedAt_ = ThreadCpuSeconds();
    return output_.Open();
  }
  bool Prepare(WaveBuffer& buffer) override { return output_.Prepare(buffer); }
  void Queue(WaveBuffer& buffer) override { output_.Queue(buffer); }
  void Reset() override { output_.Reset(); }
  void Unprepare(WaveBuffer& buffer) override { output_.Unprepare(buffer); }
  void Close() override {
    output_.Close();
    cpuSeconds_ = ThreadCpuSeconds() - openedAt_;
  }

 private:
  MemoryWaveOutput output_;
  std::atomic<double>& cpuSeconds_;
  double openedAt_ = 0;
};

void PlaybackCpu(benchmark::State& state, const std::string& path) {
  static const bool engineReady = (FrameInitSound(), true);
  (void)engineReady;
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("absent: " + path).c_str());
    return;
  }
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  if (!machine.loaded) {
    state.SkipWithError("file refused");
    return;
  }

  double cpuTotal = 0;
  double audioTotal = 0;
  for (auto _ : state) {
    MemoryWaveDevice device;
    device.SetRecording(false);
    std::atomic<double> cpuSeconds{0};
    SetWaveOutputFactory([&] { return std::make_unique<MeteredOutput>(device, cpuSeconds); });

    StartPlayback();
    const auto start = std::chrono::steady_clock::now();
    long handedBack = 0;
    for (;;) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      if (elapsed.count() >= kSeconds) break;
      const long due = static_cast<long>(elapsed.count() * kFramesPerSecond);
      handedBack += device.Complete(static_cast<int>(due - handedBack));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopPlayback();
    SetWaveOutputFactory(nullptr);

    cpuTotal += cpuSeconds.load();
    audioTotal += static_cast<double>(device.queuedCount()) / kFramesPerSecond;
  }
  state.counters["audio_s"] = audioTotal;
  state.counters["thread_cpu_ms_per_audio_s"] = audioTotal > 0 ? 1000 * cpuTotal / audioTotal : 0;
  state.counters["core_percent"] = audioTotal > 0 ? 100 * cpuTotal / audioTotal : 0;
}

BENCHMARK_CAPTURE(PlaybackCpu, demo, std::string(BRIMTONE_DEMO_DIR) + "/demo.nsf")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlaybackCpu, db_vrc6, std::string(BRIMTONE_SHARED_NSF_DIR) + "/db_vrc6.nsf")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
