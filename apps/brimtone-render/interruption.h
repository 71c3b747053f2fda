#pragma once

namespace brimtone::render {

// SIGINT, SIGTERM and SIGHUP end a render at the next frame instead of at
// once, so that the ordinary path removes the files it began: the handler
// only records the signal. SIGPIPE is ignored, so that a closed output pipe
// shows as a failed write.
void CatchInterruptions();

// The signal that asked to stop, or 0.
int Interruption();

// Ends the process by the recorded signal, as it would have ended uncaught.
[[noreturn]] void EndByInterruption();

}  // namespace brimtone::render
