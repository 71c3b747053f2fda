#include "player/call_clock.h"

#include "machine/machine_state.h"

namespace brimtone {
namespace {

// A PLAY call returns to the stub's JMP $5003, which runs before the HLT
// stops the CPU; INIT returns straight onto the HLT.
constexpr uint32_t kStubJumpCycles = 3;

CallObserver* observer = nullptr;
uint64_t frame = 0;
uint64_t frameStart = 0;  // the current frame's first cycle, counted from the track start
uint64_t deadline = 0;    // of the call in progress

}  // namespace

void SetCallObserver(CallObserver* callObserver) { observer = callObserver; }

void CallClockReset() {
  frame = 0;
  frameStart = 0;
}

void CallClockBegan(uint32_t cycle, uint64_t dueBy) {
  deadline = frameStart + dueBy;
  if (observer)
    observer->CallBegan(machine.callCounter, frame, cycle, frameStart + cycle, deadline);
}

void CallClockStopped(uint32_t cycle) {
  if (observer) {
    const uint32_t jump = machine.callCounter > 0 ? kStubJumpCycles : 0;
    const uint64_t stop = frameStart + cycle;
    observer->CallReturned(stop - jump, stop >= deadline);
  }
}

void CallClockPlayReturned(uint32_t cycle) {
  if (observer) {
    const uint64_t stop = frameStart + cycle;
    observer->CallReturned(stop, stop >= deadline);
  }
}

void CallClockIrqTaken() {
  if (observer) observer->IrqTaken();
}

void CallClockFrameEnded(uint32_t frameCycles) {
  frame += 1;
  frameStart += frameCycles;
}

}  // namespace brimtone

namespace brimtone {

uint64_t CallClockNow() { return frameStart + machine.cycleCount; }

}  // namespace brimtone
