#include "player/interrupt_run.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "cpu/interrupts.h"
#include "cpu/wait_loop.h"
#include "machine/interrupt_sources.h"
#include "machine/machine_state.h"
#include "player/call_clock.h"

namespace brimtone {

RunStop RunWithInterrupts(uint32_t end, bool irqs, uint32_t nmiAt) {
  for (;;) {
    if (machine.haltState != Running) return RunStop::kHalted;
    // An NMI due at the frame's end is the next frame's.
    if (machine.cycleCount >= end) return RunStop::kEnd;
    if (machine.cycleCount >= nmiAt) return RunStop::kNmiDue;
    const bool held = irqs && IrqLineHeld();
    if (held && !CpuIrqMasked()) {
      CpuTakeInterrupt(Interrupt::kIrq);
      CallClockIrqTaken();
      continue;
    }
    uint32_t stop = std::min(end, nmiAt);
    if (held && CpuIrqMaskedUntilCleared()) {
      // Taken at the first poll after an instruction clears I, as long as
      // polling changes nothing before.
      stop = std::min(stop, std::max(IrqLineSettledUntil(), machine.cycleCount + 1));
      CpuRunWhileMasked(stop);
      continue;
    }
    if (held) {
      stop = machine.cycleCount + 1;
    } else if (irqs) {
      stop = std::min(stop, std::max(NextIrqEventCycle(), machine.cycleCount + 1));
    }
    CpuRunThroughWaitLoop(stop);
  }
}

}  // namespace brimtone
