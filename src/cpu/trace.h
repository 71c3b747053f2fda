#pragma once

#include <cstdint>

namespace brimtone {

// Writes the trace line of the instruction just executed to machine.traceFile.
void TraceInstruction();

// Writes the line of an interrupt's entry, in the instruction lines'
// columns: the interrupted address, "--" for the opcode, the name (IRQ or
// NMI), the vector and the handler's address, and the registers after it.
void TraceInterrupt(const char* name, uint16_t from, uint16_t vector);

// Writes the header block that opens one traced routine call.
void TraceWriteHeader(const char* path, int track, int32_t call);

// Closes machine.traceFile, if open. The first write that fails closes the
// log at once, so that nothing after a gap reads as complete; a failed close
// (what was buffered could not be written) counts as a failed write.
void TraceCloseLog();

// True once after a write to the log or its close failed.
bool TraceTakeWriteFailure();

// The errno of the latest failed write or close, 0 when there was none.
int TraceWriteError();

}  // namespace brimtone
