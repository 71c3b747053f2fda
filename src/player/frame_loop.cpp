#include "player/frame_loop.h"

#include <algorithm>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/interrupts.h"
#include "cpu/wait_loop.h"
#include "machine/interrupt_sources.h"
#include "machine/interrupt_stub.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/track_reset.h"
#include "player/call_clock.h"
#include "player/frame_trace.h"
#include "player/interrupt_run.h"
#include "sound/sound_engine.h"

namespace brimtone {

TraceSettings traceSettings;

namespace {

PlayTiming timing;

// When the next routine call is due, in kCallTimeUnits from the start of
// the current frame; at or below 0 it is due from the frame's start.
int64_t nextCallAt = 0;

// Where the frame's render ended, and the DMC stall it took.
uint32_t renderedTo = kFrameCycles;
uint32_t renderStall = 0;

OutputSettings pendingOutput;
OutputSettings output;
OutputStage stage;
// The engine's 32-bit mix of a frame, for the stage, and the bytes the stage
// made of it.
std::vector<int32_t> wideMix;
int wideValues = 0;
int stagedBytes = 0;

// Whether the frame goes through the stage: with no filter and no gain the
// engine's own clipped samples are the output.
bool Staged() { return output.filter != OutputFilter::kNone || output.gain != kUnityGain; }

// A file that uses interrupts (NSF2 flags): IRQs live, PLAY by NMI after a
// second INIT that need not return, or no PLAY at all.
struct InterruptPlay {
  bool irqs = false;
  bool nonReturningInit = false;
  bool nmiPlays = false;
  bool secondInitStarted = false;
  bool playRunning = false;   // an NMI's PLAY has not returned yet
  bool betweenCalls = false;  // an IRQ taken while halted between calls
};
InterruptPlay interrupts;

bool UsesInterrupts() { return interrupts.irqs || interrupts.nonReturningInit; }

void (*playWatch)() = nullptr;

void StartTrack() {
  ResetTrack();
  machine.cycleCount = 0;
  machine.haltState = RoutineDone;
  machine.callCounter = -1;
  nextCallAt = 0;
  CallClockReset();
  const uint8_t flags = Nsf2Flags(machine.header);
  interrupts = InterruptPlay{};
  interrupts.irqs = (flags & kNsf2Irqs) != 0;
  interrupts.nonReturningInit = (flags & kNsf2NonReturningInit) != 0;
  interrupts.nmiPlays = interrupts.nonReturningInit && (flags & kNsf2NoPlay) == 0;
}

// Whether a routine call is still running at the frame's end, so that the
// calls due by then pass. The second INIT's loop is no call: NMIs go on
// interrupting it.
bool CallStillRunning() {
  if (machine.haltState == RoutineDone || interrupts.betweenCalls) return false;
  if (interrupts.nonReturningInit && interrupts.secondInitStarted) return interrupts.playRunning;
  return true;
}

// The first whole cycle at or after the next call's time.
uint32_t NextCallCycle() {
  if (nextCallAt <= 0) return 0;
  return static_cast<uint32_t>((nextCallAt + kCallTimeUnits - 1) / kCallTimeUnits);
}

// The calls due at or before cycle, while a routine was still running, are
// not made.
void PassCallsDueBy(uint32_t cycle) {
  const int64_t now = int64_t{cycle} * kCallTimeUnits;
  while (nextCallAt <= now) nextCallAt += timing.callPeriod;
}

// Every routine call starts here, with the CPU back in the driver stub: at
// $5000 it calls INIT, at $5004 PLAY.
void StartCall() {
  machine.callCounter += 1;
  FrameBeginTracedCall();
  machine.haltState = Running;
  PassCallsDueBy(machine.cycleCount);  // this call's time used up
  CallClockBegan(machine.cycleCount, NextCallCycle());
  if (machine.callCounter > 0 && playWatch != nullptr) playWatch();
}

// And every call that returns to the stub ends here; the calls due while it
// ran are not made.
void EndCall() {
  CallClockStopped(machine.cycleCount);
  PassCallsDueBy(machine.cycleCount);
}

// Runs the CPU to the frame's end, starting each call as it falls due.
void RunCalls(uint32_t end) {
  for (;;) {
    if (machine.haltState == RoutineDone) {
      const uint32_t due = NextCallCycle();
      if (due >= end) return;
      machine.cycleCount = std::max(machine.cycleCount, due);
      StartCall();
      CpuRun(end);
    } else {
      // A call that runs on from an earlier frame may be waiting in a loop.
      CpuRunThroughWaitLoop(end);
    }
    // Still running at the frame's end, or jammed.
    if (machine.haltState != RoutineDone) return;
    EndCall();
  }
}

// The second INIT, Y = $81, right after the first returned; it is still call
// 0, and if it returns the CPU idles in the player's loop.
void StartSecondInit() {
  interrupts.secondInitStarted = true;
  machine.a = machine.currentTrack;
  machine.x = IsPalOnly(machine.header) ? 1 : 0;
  machine.y = 0x81;
  machine.pc = kSecondInitAddress;
  machine.haltState = Running;
}

// PLAY by NMI: a call of its own, from the NMI's entry to PLAY's return into
// the handler. No NMI is raised while it runs; the calls due meanwhile pass.
void StartNmiPlay() {
  machine.callCounter += 1;
  FrameBeginTracedCall();
  PassCallsDueBy(machine.cycleCount);
  CallClockBegan(machine.cycleCount, NextCallCycle());
  // The registers the NMI finds are the state PLAY starts from.
  if (playWatch != nullptr) playWatch();
  interrupts.playRunning = true;
  CpuTakeInterrupt(Interrupt::kNmi);
}

void EndNmiPlay() {
  CallClockPlayReturned(machine.cycleCount);
  PassCallsDueBy(machine.cycleCount);
  interrupts.playRunning = false;
  machine.haltState = Running;
}

// Halted between calls up to limit: true at the first cycle an IRQ is taken,
// the CPU set to return onto the stub's HLT.
bool IrqWhileHalted(uint32_t limit) {
  while (machine.cycleCount < limit) {
    if (IrqLineHeld()) {
      if (CpuIrqMasked()) return false;  // nothing clears I while halted
      machine.pc = kDriverStubAddress + 3;
      machine.haltState = Running;
      return true;
    }
    const uint32_t next = std::max(NextIrqEventCycle(), machine.cycleCount + 1);
    if (next >= limit) return false;
    machine.cycleCount = next;
  }
  return false;
}

// RunCalls for a file that uses interrupts.
void RunInterruptCalls(uint32_t end) {
  for (;;) {
    if (machine.haltState == RoutineDone) {
      if (interrupts.nonReturningInit && !interrupts.secondInitStarted &&
          machine.callCounter == 0) {
        StartSecondInit();
      } else {
        const uint32_t due = NextCallCycle();
        if (interrupts.irqs && IrqWhileHalted(std::min(due, end))) {
          interrupts.betweenCalls = true;
        } else {
          if (due >= end) return;
          machine.cycleCount = std::max(machine.cycleCount, due);
          StartCall();
        }
      }
    }
    const bool nmiDue =
        interrupts.nmiPlays && interrupts.secondInitStarted && !interrupts.playRunning;
    const RunStop stop =
        RunWithInterrupts(end, interrupts.irqs, nmiDue ? NextCallCycle() : UINT32_MAX);
    if (stop == RunStop::kEnd) return;
    if (stop == RunStop::kNmiDue) {
      StartNmiPlay();
    } else if (machine.haltState == PlayReturned) {
      EndNmiPlay();
    } else if (machine.haltState == RoutineDone) {
      if (interrupts.betweenCalls) {
        interrupts.betweenCalls = false;
      } else {
        EndCall();
      }
    } else {
      return;  // jammed
    }
  }
}

}  // namespace

void FrameInitSound() {
  SoundInit();
  SoundSetOutputOptions(1.5f, 1, 0);
}

void FrameSetOutput(const OutputSettings& settings) { pendingOutput = settings; }

const OutputSettings& FrameOutput() { return pendingOutput; }

int FrameBufferBytes(const OutputSettings& settings) {
  constexpr int kFramesAt44100 = kBufferBytes / 2;
  const int64_t frames = (int64_t{kFramesAt44100} * settings.sampleRate + 44099) / 44100;
  return static_cast<int>(frames * settings.channels * 2);
}

int FrameMixBeforeStage(int16_t* out, int capacity, const uint8_t* buffer, int bytes) {
  const int channels = output.channels;
  int frames = 0;
  auto put = [&](int32_t value) {
    out[frames++] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  };
  if (Staged()) {
    for (int i = 0; i + channels <= wideValues && frames < capacity; i += channels) {
      put(channels == 2 ? static_cast<int32_t>((int64_t{wideMix[i]} + wideMix[i + 1]) / 2)
                        : wideMix[i]);
    }
    return frames;
  }
  const int frameBytes = 2 * channels;
  for (int i = 0; i + frameBytes <= bytes && frames < capacity; i += frameBytes) {
    int32_t value = static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (channels == 2)
      value = (value + static_cast<int16_t>(buffer[i + 2] | (buffer[i + 3] << 8))) / 2;
    put(value);
  }
  return frames;
}

void FramePlaySetup() {
  FrameCloseTrace();
  timing = PlayTimingFor(machine.header);
  output = pendingOutput;
  stage.Configure(output.filter, output.sampleRate, output.channels, output.gain);
  SoundSetClocks(timing.pal ? 1 : 0, timing.cpuClockHz, timing.frameStepCycles);
  SoundSetFormat(output.sampleRate, Staged() ? kWideBits : 16, output.channels);
  SoundReset(machine.header.expansion);
  if (output.filter != OutputFilter::kNone) SoundSettleDmc();
  StartTrack();
}

const PlayTiming& FramePlayTiming() { return timing; }

void FrameSetPlayWatch(void (*watch)()) { playWatch = watch; }

void FrameRestartTrack() {
  // The new track's calls open the log again when they reach the window.
  FrameCloseTrace();
  StartTrack();
}

void FrameRun(uint8_t* buffer, int capacity) {
  SoundSetCycle(machine.cycleCount);
  // As many sample frames as the caller's buffer takes, whatever the stage.
  const int frames = capacity / (2 * output.channels);
  if (Staged()) {
    wideMix.resize(static_cast<size_t>(frames * output.channels));
    SoundSetBuffer(reinterpret_cast<uint8_t*>(wideMix.data()),
                   frames * output.channels * static_cast<int>(sizeof(int32_t)));
  } else {
    SoundSetBuffer(buffer, capacity);
  }
  if (UsesInterrupts()) {
    RunInterruptCalls(timing.bufferCycles);
  } else {
    RunCalls(timing.bufferCycles);
  }
  FrameCheckTrace();
  // Render up to wherever the CPU stopped, past the frame end when its last
  // instruction ran over, so that every emulated cycle is heard exactly
  // once. It is done now, while the buffer is certain to be alive (a stop
  // may drop the frame here), and in one call, so that the sound writes the
  // engine held back are rendered together with the rest of the frame.
  renderedTo = std::max(machine.cycleCount, timing.bufferCycles);
  renderStall = static_cast<uint32_t>(SoundRenderTo(renderedTo));
  if (Staged()) {
    wideValues = SoundTakeBytes(0) / static_cast<int>(sizeof(int32_t));
    const int staged = wideValues / output.channels;
    stage.Process(wideMix.data(), staged, buffer);
    stagedBytes = staged * output.channels * 2;
  }
}

int FrameEnd() {
  // A routine still running (or jammed) lets the calls due by now pass.
  if (CallStillRunning()) PassCallsDueBy(renderedTo);
  nextCallAt -= int64_t{timing.bufferCycles} * kCallTimeUnits;
  if (UsesInterrupts()) InterruptSourcesFrameEnded(timing.bufferCycles);
  // The overshoot and the DMC stall open the next frame.
  machine.cycleCount = renderedTo + renderStall - timing.bufferCycles;
  CallClockFrameEnded(timing.bufferCycles);
  return Staged() ? stagedBytes : SoundTakeBytes(0);
}

}  // namespace brimtone
