#include "player/call_clock.h"

#include "machine/machine_state.h"
#include "player/frame_loop.h"

namespace brimtone {
namespace {

// A PLAY call returns to the stub's JMP $5003, which runs before the HLT
// stops the CPU; INIT returns straight onto the HLT.
constexpr uint32_t kStubJumpCycles = 3;

CallObserver* observer = nullptr;
uint64_t frameStart = 0;  // the current frame's first cycle, counted from the track start

}  // namespace

void SetCallObserver(CallObserver* callObserver) { observer = callObserver; }

void CallClockReset() { frameStart = 0; }

void CallClockBegan(uint32_t cycle) {
  if (observer) {
    observer->CallBegan(machine.callCounter, frameStart + cycle, frameStart + kFrameCycles);
  }
}

void CallClockStopped(uint32_t cycle) {
  if (observer) {
    const uint32_t jump = machine.callCounter > 0 ? kStubJumpCycles : 0;
    observer->CallReturned(frameStart + cycle - jump);
  }
}

void CallClockFrameEnded() { frameStart += kFrameCycles; }

}  // namespace brimtone
