#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "sound/sound_engine.h"
#include "support/recording_host.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"

namespace brimtone::test {

// The frame loop run as the play thread runs it, over small NSF images
// written to a folder of the test's own, with a recording host.
class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    SoundInit();
    SoundSetOutputOptions(1.5f, 1, 0);
    traceSettings.traceEnabled = 0;
    traceSettings.traceOverwrite = 1;
    traceSettings.traceFrom = 0;
    traceSettings.traceTo = 0;
    SetLogPath(LogPath());
  }
  void TearDown() override {
    FrameCloseTrace();
    std::filesystem::remove_all(dir_);
  }

  void Load(const NsfImage& image, uint8_t track = 0) { LoadBytes(image.Bytes(), track); }
  void LoadBytes(const std::vector<uint8_t>& bytes, uint8_t track = 0) {
    const std::string path = dir_ + "/test.nsf";
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
    LoadNsf();
    ASSERT_TRUE(machine.loaded) << "the test image did not load";
    machine.currentTrack = track;
    const std::string logPath = host_.text(control::kLogPath);
    host_.Clear();
    SetLogPath(logPath);
  }

  // Runs frames as the play thread does and returns the bytes of each.
  std::vector<int> RunFrames(int count) {
    std::vector<int> bytes;
    for (int i = 0; i < count; ++i) {
      FrameRun(buffer_, kBufferBytes);
      bytes.push_back(FrameEnd());
    }
    return bytes;
  }

  void EnableTrace(uint32_t from, uint32_t to, bool overwrite = true) {
    traceSettings.traceEnabled = 1;
    traceSettings.traceOverwrite = overwrite ? 1 : 0;
    traceSettings.traceFrom = from;
    traceSettings.traceTo = to;
  }
  void SetLogPath(const std::string& path) { host_.SetControlText(control::kLogPath, path); }
  std::string LogPath(const char* name = "trace.log") const { return dir_ + "/" + name; }

  test::RecordingHost host_;
  std::string dir_;
  uint8_t buffer_[kBufferBytes];
};

// The call numbers of the header blocks in a log, in order.
inline std::vector<int> HeaderCalls(const std::string& log) {
  std::vector<int> calls;
  const std::string key = "Call number ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    calls.push_back(std::stoi(log.substr(at + key.size())));
  }
  return calls;
}

}  // namespace brimtone::test
