// The reference for the command-line tests: plays a track through the frame
// loop in a fresh process, as the play thread fills its buffers, and writes
// the bytes it would queue to standard output.
//   brimtone_frame_dump FILE TRACK FRAMES [LOG FROM TO OVERWRITE]
// TRACK counts from 0; -1 keeps the file's starting track.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "support/yes_host.h"

using namespace brimtone;

int main(int argc, char** argv) {
  if (argc != 4 && argc != 8) return 1;
  test::YesHost host;
  SetHost(&host);
  FrameInitSound();
  std::snprintf(nsfPath, sizeof nsfPath, "%s", argv[1]);
  LoadNsf();
  if (!machine.loaded) return 2;
  const int track = std::atoi(argv[2]);
  if (track >= 0) machine.currentTrack = static_cast<uint8_t>(track);
  if (argc == 8) {
    host.logPath = argv[4];
    traceSettings.traceEnabled = 1;
    traceSettings.traceFrom = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
    traceSettings.traceTo = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
    traceSettings.traceOverwrite = static_cast<uint8_t>(std::atoi(argv[7]));
  }
  FramePlaySetup();
  uint8_t buffer[kBufferBytes];
  for (int i = std::atoi(argv[3]); i > 0; --i) {
    FrameRun(buffer, kBufferBytes);
    std::fwrite(buffer, 1, static_cast<size_t>(FrameEnd()), stdout);
  }
  FrameCloseTrace();
  return std::fflush(stdout) == 0 ? 0 : 3;
}
