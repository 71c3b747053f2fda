#include "player/frame_trace.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "cpu/trace.h"
#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/regular_file.h"
#include "player/frame_loop.h"

namespace brimtone {
namespace {

// False when the path does not fit: a cut-off path would name another file.
bool ReadLogPath() {
  const std::string path = CurrentHost().GetControlText(control::kLogPath);
  const bool fits = PathFits(path);
  std::snprintf(traceSettings.logPath, sizeof traceSettings.logPath, "%s",
                fits ? path.c_str() : "");
  return fits;
}

void OpenLog() {
  // A second opening while one is held (new settings arriving before the
  // restart that goes with them) would leak the first.
  FrameCloseTrace();
  if (ReadLogPath()) {
    const FileMode mode =
        traceSettings.traceOverwrite.load() ? FileMode::Overwrite : FileMode::Append;
    machine.traceFile = OpenRegularFile(traceSettings.logPath, mode);
  }
  if (!machine.traceFile) {
    CurrentHost().ShowMessage(kLogOpenFailureMessage, MessageButtons::Ok);
  }
}

}  // namespace

void FrameBeginTracedCall() {
  if (!traceSettings.traceEnabled.load()) return;
  const auto call = static_cast<uint32_t>(machine.callCounter);
  if (call == traceSettings.traceFrom.load()) OpenLog();
  if (call > traceSettings.traceTo.load()) {
    FrameCloseTrace();
  } else if (machine.traceFile) {
    TraceWriteHeader(nsfPath, machine.currentTrack.load(), machine.callCounter);
  }
  FrameCheckTrace();
}

void FrameCheckTrace() {
  if (TraceTakeWriteFailure()) {
    CurrentHost().ShowMessage(kLogWriteFailureMessage, MessageButtons::Ok);
  }
}

void FrameCloseTrace() {
  TraceCloseLog();
  FrameCheckTrace();
}

}  // namespace brimtone
