// Placeholder until the real implementation lands.
#include "machine/track_reset.h"

namespace brimtone {
void ResetTrack() {}
}  // namespace brimtone
