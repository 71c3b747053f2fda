#include "player/frame_loop.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "machine/machine_state.h"
#include "machine/track_reset.h"
#include "player/frame_trace.h"
#include "sound/sound_engine.h"

namespace brimtone {

TraceSettings traceSettings;

namespace {

constexpr float kCpuClockHz = 1789772.75f;
constexpr float kFrameStepCycles = 7457.5f;

void StartTrack() {
  ResetTrack();
  machine.cycleCount = 0;
  machine.haltState = RoutineDone;
  machine.callCounter = -1;
}

}  // namespace

void FrameInitSound() {
  SoundInit();
  SoundSetOutputOptions(1.5f, 1, 0);
}

void FramePlaySetup() {
  FrameCloseTrace();
  SoundSetClocks(0, kCpuClockHz, kFrameStepCycles);
  SoundSetFormat(44100, 16, 1);
  SoundReset(machine.header.expansion);
  StartTrack();
}

void FrameRestartTrack() {
  // The new track's calls open the log again when they reach the window.
  FrameCloseTrace();
  StartTrack();
}

namespace {

// Where the frame's render ended, and the DMC stall it took.
uint32_t renderedTo = kFrameCycles;
uint32_t renderStall = 0;

}  // namespace

void FrameRun(uint8_t* buffer, int capacity) {
  if (machine.haltState == RoutineDone) {
    machine.callCounter += 1;
    FrameBeginTracedCall();
    machine.haltState = Running;
  }
  SoundSetCycle(machine.cycleCount);
  SoundSetBuffer(buffer, capacity);
  CpuRun(kFrameCycles);
  // Render up to wherever the CPU stopped, past the frame end when its last
  // instruction ran over, so that every emulated cycle is heard exactly
  // once. It is done now, while the buffer is certain to be alive (a stop
  // may drop the frame here), and in one call, so that the sound writes the
  // engine held back are rendered together with the rest of the frame.
  renderedTo = std::max(machine.cycleCount, kFrameCycles);
  renderStall = static_cast<uint32_t>(SoundRenderTo(renderedTo));
}

int FrameEnd() {
  // The overshoot and the DMC stall open the next frame.
  machine.cycleCount = renderedTo + renderStall - kFrameCycles;
  return SoundTakeBytes(0);
}

}  // namespace brimtone
