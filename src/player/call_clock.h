#pragma once

#include <cstdint>

namespace brimtone {

// Hears when routine calls begin and return, in CPU cycles counted from the
// start of the track, for a report of what each call costs.
class CallObserver {
 public:
  virtual ~CallObserver() = default;
  // call: 0 is INIT, n the n-th PLAY; frame: the frame it begins in,
  // counted from 0, and cycle: where in that frame. start: the cycle at
  // which the stub's JSR begins; deadline: the cycle at which the next call
  // is due (at the usual rate, the next frame's start).
  virtual void CallBegan(int32_t call, uint64_t frame, uint32_t cycle, uint64_t start,
                         uint64_t deadline) = 0;
  // end: the cycle at which the routine's RTS has returned into the stub;
  // late: the CPU was back at the stub's HLT only at or past the deadline,
  // too late for a call due then.
  virtual void CallReturned(uint64_t end, bool late) = 0;
  // An IRQ was taken: inside the call in progress, or between calls.
  virtual void IrqTaken() {}
};

// None by default: the frame loop then only keeps its count of frames.
void SetCallObserver(CallObserver* observer);

// The frame loop's side. Cycles are those of the CPU's counter, counted
// from the current frame's start.
void CallClockReset();
// dueBy: when the next call is due, from the current frame's start.
void CallClockBegan(uint32_t cycle, uint64_t dueBy);
void CallClockStopped(uint32_t cycle);
// An NMI's PLAY has returned into the player's handler (no stub jump).
void CallClockPlayReturned(uint32_t cycle);
void CallClockIrqTaken();
void CallClockFrameEnded(uint32_t frameCycles);
// Where the CPU stands, counted from the track start.
uint64_t CallClockNow();

}  // namespace brimtone
