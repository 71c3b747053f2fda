// Placeholder until the real implementation lands.
#include "player/frame_loop.h"

namespace brimtone {
TraceSettings traceSettings;
void FramePlaySetup() {}
void FrameRestartTrack() {}
void FrameRun(uint8_t*, int) {}
int FrameEnd() { return 0; }
void FrameCloseTrace() {}
}  // namespace brimtone
