#pragma once

#include <cstdint>

namespace brimtone {

// Runs instructions while machine.cycleCount is below target, or until an
// HLT or a BRK into a zero byte stops the CPU.
void CpuRun(uint32_t target);

}  // namespace brimtone
