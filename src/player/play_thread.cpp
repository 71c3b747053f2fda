// Placeholder until the real implementation lands.
#include "player/play_thread.h"

namespace brimtone {
PlayerControl playerControl;
void SetWaveOutputFactory(WaveOutputFactory) {}
void StartPlayback() {}
void StopPlayback() {}
}  // namespace brimtone
