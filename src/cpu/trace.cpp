// Placeholder until the real implementation lands.
#include "cpu/trace.h"

namespace brimtone {
void TraceInstruction() {}
void TraceWriteHeader(const char*, int, int32_t) {}
}  // namespace brimtone
