#pragma once

namespace brimtone {

// Prepares the loaded machine so that the next CPU run calls INIT for
// machine.currentTrack.
void ResetTrack();

}  // namespace brimtone
