#pragma once

namespace brimtone {

// Applies the trace window at the start of a routine call: opens the log at
// call traceFrom, writes one header block per call up to traceTo and closes
// the log once the calls have passed traceTo.
void FrameBeginTracedCall();

// Reports, once, a write to the log that failed since the last check.
void FrameCheckTrace();

}  // namespace brimtone
