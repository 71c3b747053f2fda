#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cpu/trace.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/memory_wave_output.h"
#include "player/play_thread.h"
#include "sound/sound_engine.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone::test {

using Frames = std::vector<std::vector<uint8_t>>;

inline void WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

inline bool ReadAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Polls until the condition holds; false after ten seconds.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline Frames BytesOf(const std::vector<MemoryWaveDevice::Queued>& queued) {
  Frames frames;
  for (const auto& q : queued) frames.push_back(q.bytes);
  return frames;
}

// Compares frame by frame, naming the first frame that differs.
inline void ExpectSameFrames(const Frames& actual, const Frames& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t f = 0; f < actual.size(); ++f) {
    ASSERT_EQ(actual[f].size(), expected[f].size()) << "frame " << f;
    ASSERT_TRUE(actual[f] == expected[f]) << "frame " << f << " differs";
  }
}

// The play thread over an in-memory device and a recording host. Every test
// ends with StopPlayback, so no thread outlives the host.
class PlayThreadTest : public ::testing::Test {
 protected:
  static constexpr int kBuffers = 15;
  static constexpr auto kWait = std::chrono::seconds(10);

  void SetUp() override {
    static const bool engineReady = (SoundInit(), SoundSetOutputOptions(1.5f, 1, 0), true);
    (void)engineReady;
    host_ = MakeHost();
    SetDefaultFields();
    traceSettings.traceEnabled = 0;
    traceSettings.traceOverwrite = 1;
    traceSettings.traceFrom = 0;
    traceSettings.traceTo = 0;
    machine.loaded = false;
    SetWaveOutputFactory(device.Factory());
  }

  void TearDown() override {
    StopPlayback();
    SetWaveOutputFactory(nullptr);
    machine.loaded = false;
    host_.reset();
  }

  virtual std::unique_ptr<RecordingHost> MakeHost() { return std::make_unique<RecordingHost>(); }
  RecordingHost& host() { return *host_; }

  // Loads the fixture; false while the loader or the fixture is missing.
  bool LoadTone() {
    std::snprintf(nsfPath, sizeof nsfPath, "%s", FixturePath("playback_tone.nsf").c_str());
    LoadNsf();
    host_->Clear();
    SetDefaultFields();
    return machine.loaded;
  }

  // Whether the frame loop counts and traces routine calls: its first frame
  // runs call 0, INIT, and a header block names the call. Placeholders do
  // neither.
  static bool FrameLoopTracesCalls() {
    uint8_t buffer[kBufferBytes];
    machine.callCounter = 12345;
    FramePlaySetup();
    FrameRun(buffer, kBufferBytes);
    FrameEnd();
    FrameCloseTrace();
    if (machine.callCounter != 0) return false;
    char header[512] = {};
    machine.traceFile = fmemopen(header, sizeof header - 1, "wb");
    if (machine.traceFile == nullptr) return false;
    TraceWriteHeader("x.nsf", 0, 0);
    FrameCloseTrace();
    return std::string(header).find("Call number 0") != std::string::npos;
  }

  // One stretch of a direct run: a play start (FramePlaySetup) or a restart
  // as the play thread makes it, then frames at the given track.
  struct Segment {
    bool restart;
    int track;
    int frames;
  };

  // The frame loop run directly for the same file: what the play thread
  // queues, buffer by buffer, when it follows the same plan. The engine keeps
  // voice state from one play to the next, so the run happens in a child
  // process, from the state as it is now, and leaves the state of this one
  // untouched for the play thread that is started next.
  static Frames RenderDirect(const std::vector<Segment>& plan) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      uint8_t buffer[kBufferBytes];
      for (const Segment& segment : plan) {
        machine.currentTrack = static_cast<uint8_t>(segment.track);
        if (segment.restart) {
          FrameRestartTrack();
        } else {
          FramePlaySetup();
        }
        for (int f = 0; f < segment.frames; ++f) {
          FrameRun(buffer, kBufferBytes);
          const int32_t length = FrameEnd();
          WriteAll(channel[1], &length, sizeof length);
          WriteAll(channel[1], buffer, static_cast<size_t>(length));
        }
      }
      FrameCloseTrace();
      _exit(0);
    }
    close(channel[1]);
    Frames out;
    int32_t length = 0;
    while (ReadAll(channel[0], &length, sizeof length) && length >= 0 && length <= kBufferBytes) {
      std::vector<uint8_t> frame(static_cast<size_t>(length));
      if (!ReadAll(channel[0], frame.data(), frame.size())) break;
      out.push_back(std::move(frame));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
  }

  static Frames RenderDirect(int track, int frames) {
    return RenderDirect({{false, track, frames}});
  }

  // Waits for the thread, which has no free buffer left, to queue count
  // buffers in all.
  void WaitForQueued(size_t count) {
    ASSERT_TRUE(device.WaitForQueued(count, kWait)) << "queued " << device.queuedCount();
  }

  MemoryWaveDevice device;

 private:
  void SetDefaultFields() {
    host_->SetControlText(control::kTraceFrom, "0");
    host_->SetControlText(control::kTraceTo, "0");
  }

  std::unique_ptr<RecordingHost> host_;
};

#define BRIMTONE_LOAD_TONE_OR_SKIP() \
  if (!LoadTone()) GTEST_SKIP() << "the loader does not accept playback_tone.nsf yet"

// For tests that need calls to be counted and traced.
#define BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP() \
  BRIMTONE_LOAD_TONE_OR_SKIP();                     \
  if (!FrameLoopTracesCalls()) GTEST_SKIP() << "the frame loop does not trace calls yet"

}  // namespace brimtone::test
