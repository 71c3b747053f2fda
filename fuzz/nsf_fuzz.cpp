// Loads arbitrary bytes as an NSF file and plays 60 frames of its first two
// tracks through the frame loop, with the trace log open for part of the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "support/yes_host.h"

namespace {

using namespace brimtone;

test::YesHost host;
std::string workDir;
std::string inputPath;

void RemoveWorkDir() {
  std::error_code error;
  std::filesystem::remove_all(workDir, error);
}

// The input file and the trace log live in a private folder under TMPDIR,
// removed again when the fuzzer exits.
void InitOnce() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brimtone-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  workDir = pattern;
  std::atexit(RemoveWorkDir);
  inputPath = workDir + "/input.nsf";
  host.logPath = workDir + "/trace.log";
  SetHost(&host);
  FrameInitSound();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = (InitOnce(), true);
  (void)initialised;

  FILE* file = std::fopen(inputPath.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::snprintf(nsfPath, sizeof nsfPath, "%s", inputPath.c_str());
  LoadNsf();
  if (!machine.loaded) return 0;

  static uint8_t buffer[kBufferBytes];
  const int tracks = machine.header.totalSongs > 1 ? 2 : 1;
  for (int track = 0; track < tracks; ++track) {
    machine.currentTrack = static_cast<uint8_t>(track);
    traceSettings.traceEnabled = 1;
    traceSettings.traceOverwrite = 1;
    traceSettings.traceFrom = 2;
    traceSettings.traceTo = 4;
    FramePlaySetup();
    for (int frame = 0; frame < 60; ++frame) {
      FrameRun(buffer, kBufferBytes);
      const int bytes = FrameEnd();
      if (bytes < 0 || bytes > kBufferBytes) __builtin_trap();
    }
    FrameCloseTrace();
  }
  return 0;
}
