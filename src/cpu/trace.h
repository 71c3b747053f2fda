#pragma once

#include <cstdint>

namespace brimtone {

// Writes the trace line of the instruction just executed to machine.traceFile.
void TraceInstruction();

// Writes the header block that opens one traced routine call.
void TraceWriteHeader(const char* path, int track, int32_t call);

}  // namespace brimtone
