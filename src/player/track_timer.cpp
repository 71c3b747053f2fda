#include "player/track_timer.h"

#include <cmath>
#include <cstring>

#include "machine/file_info.h"
#include "machine/machine_state.h"
#include "player/play_timing.h"

namespace brimtone {

TrackTimer trackTimer;

namespace {

uint64_t FramesFor(int64_t ms, const PlayTiming& timing) {
  return static_cast<uint64_t>(std::ceil(ms / 1000.0 * timing.cpuClockHz / timing.bufferCycles));
}

}  // namespace

void ArmTrackTimer() {
  trackTimer.ended.store(false);
  const auto& order = fileInfo.Order();
  const int position = fileInfo.position;
  if (position < 0 || position >= static_cast<int>(order.size()) ||
      !order[static_cast<size_t>(position)].timeMs) {
    trackTimer.frames.store(0);
    return;
  }
  const TrackEntry& entry = order[static_cast<size_t>(position)];
  const PlayTiming timing = PlayTimingFor(machine.header);
  const uint64_t fade = FramesFor(entry.fadeMs.value_or(kDefaultFadeMs), timing);
  trackTimer.fadeFrames.store(fade);
  trackTimer.frames.store(FramesFor(*entry.timeMs, timing) + fade);
}

bool ShapeTimedFrame(uint64_t frame, uint8_t* bytes, int count) {
  const uint64_t frames = trackTimer.frames.load();
  if (frames == 0) return true;
  if (frame >= frames) return false;
  const uint64_t fade = trackTimer.fadeFrames.load();
  const uint64_t left = frames - frame;  // this one included
  if (left > fade) return true;
  // The level falls linearly from 1 at the fade's start to 0 at its end.
  const int samples = count / 2;
  for (int i = 0; i < samples; ++i) {
    const double level = (left - static_cast<double>(i) / samples) / fade;
    int16_t sample;
    std::memcpy(&sample, bytes + 2 * i, 2);
    sample = static_cast<int16_t>(std::lround(sample * level));
    std::memcpy(bytes + 2 * i, &sample, 2);
  }
  return true;
}

int NextTimedPosition() {
  const auto& order = fileInfo.Order();
  for (int next = fileInfo.position + 1; next < static_cast<int>(order.size()); ++next) {
    if (!order[static_cast<size_t>(next)].soundEffect) return next;
  }
  return -1;
}

}  // namespace brimtone
