// Placeholder until the real implementation lands.
#include "machine/loader.h"

namespace brimtone {
char nsfPath[kPathCapacity];
void LoadNsf() {}
}  // namespace brimtone
