#pragma once

#include <cstdint>

namespace brimtone {

// Runs instructions while machine.cycleCount is below target, or until an
// HLT or a BRK into a zero byte stops the CPU.
void CpuRun(uint32_t target);

// CpuRun, ending as well after an RTI; returns whether it did.
bool CpuRunUntilReturnFromInterrupt(uint32_t target);

// CpuRun, ending as well after a CLI, PLP or RTI: for a run with I set that
// must come back as soon as it may be clear.
void CpuRunWhileMasked(uint32_t target);

// Called from a page handler: the run under way ends after the instruction
// that made the access, so that its caller can look at what changed.
void CpuEndRunAfterInstruction();

}  // namespace brimtone
