#include "player/frame_loop.h"

#include <algorithm>
#include <vector>

#include "cpu/cpu.h"
#include "machine/machine_state.h"
#include "machine/track_reset.h"
#include "player/call_clock.h"
#include "player/frame_trace.h"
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

void StartTrack() {
  ResetTrack();
  machine.cycleCount = 0;
  machine.haltState = RoutineDone;
  machine.callCounter = -1;
  nextCallAt = 0;
  CallClockReset();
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
    }
    CpuRun(end);
    // Still running at the frame's end, or jammed.
    if (machine.haltState != RoutineDone) return;
    EndCall();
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
  RunCalls(timing.bufferCycles);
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
  if (machine.haltState != RoutineDone) PassCallsDueBy(renderedTo);
  nextCallAt -= int64_t{timing.bufferCycles} * kCallTimeUnits;
  // The overshoot and the DMC stall open the next frame.
  machine.cycleCount = renderedTo + renderStall - timing.bufferCycles;
  CallClockFrameEnded(timing.bufferCycles);
  return Staged() ? stagedBytes : SoundTakeBytes(0);
}

}  // namespace brimtone
