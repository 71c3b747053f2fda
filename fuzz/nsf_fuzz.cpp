// Loads arbitrary bytes as an NSF or NSFe file (the loader tells them by
// their magic; an NSF's metadata after its program is read too), or as an
// M3U playlist when they look like one, and plays 60 frames of its first two
// tracks through the frame loop, with the trace log open for part of the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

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
std::string playlistPath;

// The file a fuzzed playlist can name: three tracks, INIT and PLAY an RTS.
void WriteTune(const std::string& path) {
  uint8_t tune[129] = {'N', 'E', 'S', 'M', 0x1A, 1, 3, 1, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80};
  tune[128] = 0x60;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(tune, 1, sizeof tune, file);
    std::fclose(file);
  }
}

// Text with a "::" in its first line, or a "#" comment first, is a playlist.
bool LooksLikePlaylist(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
  return (!text.empty() && text[0] == '#') ||
         text.substr(0, text.find('\n')).find("::") != std::string_view::npos;
}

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
  playlistPath = workDir + "/input.m3u";
  WriteTune(workDir + "/tune.nsf");
  host.logPath = workDir + "/trace.log";
  SetHost(&host);
  FrameInitSound();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = (InitOnce(), true);
  (void)initialised;

  const std::string& path = LooksLikePlaylist(data, size) ? playlistPath : inputPath;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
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
