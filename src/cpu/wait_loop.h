#pragma once

#include <cstdint>

#include "cpu/cpu.h"
#include "machine/interrupt_stub.h"
#include "machine/machine_state.h"

namespace brimtone {

// Shorter runs are not worth looking for a loop in.
inline constexpr uint32_t kShortestWaitLoopRun = 256;

// The longer runs of CpuRunThroughWaitLoop.
void CpuRunLookingForWaitLoop(uint32_t target);

// CpuRun for a run that may start inside a loop of the program's own that
// waits for an interrupt, or whose interrupt handler returns into one: a few instructions that only
// read memory whose reads change nothing, and branch or jump back. Once one pass around it has come
// back to where it started with the same registers and flags, every later pass does the same until
// the run's target, as nothing but an interrupt could change what it reads; those passes are
// counted at once up to the last one that ends before the target, and the rest runs instruction by
// instruction. The run ends on the cycle and in the state CpuRun's would. A traced run executes
// every pass.
inline void CpuRunThroughWaitLoop(uint32_t target) {
  // The player's own code holds no such loop, and returns into one only
  // from PLAY by NMI, whose RTI follows PLAY's return.
  const bool playerCode = (machine.pc >> 12) == 5 && machine.pc != kPlayReturnPc;
  if (target - machine.cycleCount < kShortestWaitLoopRun || playerCode) {
    CpuRun(target);
  } else {
    CpuRunLookingForWaitLoop(target);
  }
}

}  // namespace brimtone
