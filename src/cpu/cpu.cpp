// Placeholder until the real implementation lands.
#include "cpu/cpu.h"

namespace brimtone {
void CpuRun(uint32_t) {}
}  // namespace brimtone
