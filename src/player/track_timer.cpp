/*
 * Turns a track's time and fade into whole frames and passes them from the dialog thread to the
 * play thread through the atomics of trackTimer. ShapeTimedFrame works from the play thread's own
 * copy, and reports the end by storing that copy's number, which TimedTrackEnded then consumes.
 */
#include "player/track_timer.h"

#include <cmath>
#include <cstring>

#include "machine/file_info.h"
#include "machine/machine_state.h"
#include "player/play_timing.h"

namespace brimtone {

TrackTimer trackTimer;

namespace {

// Rounds up to whole frames: 1000 ms at a clock of 1000000 with 30000 cycles a buffer is 33.3, so
// 34.
uint64_t FramesFor(int64_t ms, const PlayTiming& timing) {
  return static_cast<uint64_t>(
      std::ceil(static_cast<double>(ms) / 1000.0 * timing.cpuClockHz / timing.bufferCycles));
}

}  // namespace

void ArmTrackTimer() {
  uint64_t frames = 0;
  uint64_t fade = 0;
  const auto& order = fileInfo.Order();
  const int position = fileInfo.position;
  if (position >= 0 && position < static_cast<int>(order.size()) &&
      order[static_cast<size_t>(position)].timeMs) {
    const TrackEntry& entry = order[static_cast<size_t>(position)];
    const PlayTiming timing = PlayTimingFor(machine.header);
    fade = FramesFor(entry.fadeMs.value_or(kDefaultFadeMs), timing);
    // The fade follows the given time rather than cutting into it.
    frames = FramesFor(*entry.timeMs, timing) + fade;
  }
  trackTimer.frames.store(frames);
  trackTimer.fadeFrames.store(fade);
  // Numbered after the values: a thread that sees the number sees them.
  uint32_t next = trackTimer.armed.load() + 1;
  // 0 in ended means that no track has ended, so the numbering skips it on wrapping.
  if (next == 0) next = 1;
  trackTimer.armed.store(next);
}

TimedTrack TakeTrackTimer() {
  TimedTrack track;
  // The number is read first: if an arming slips in between the loads, newer values carry an older
  // number, whose end TimedTrackEnded rejects.
  track.armed = trackTimer.armed.load();
  track.frames = trackTimer.frames.load();
  track.fadeFrames = trackTimer.fadeFrames.load();
  return track;
}

bool ShapeTimedFrame(const TimedTrack& track, uint64_t frame, uint8_t* bytes, int count) {
  const uint64_t frames = track.frames;
  if (frames == 0) return true;
  if (frame >= frames) {
    trackTimer.ended.store(track.armed);
    return false;
  }
  const uint64_t fade = track.fadeFrames;
  const uint64_t left = frames - frame;  // this one included
  // With 10 frames and a fade of 4, frames 0 to 5 pass untouched, frame 6 starts at level 4/4 and
  // frame 9 at 1/4. A fade of 0 leaves here too, since left is at least 1, so the division below
  // never meets it.
  if (left > fade) return true;
  // The level falls linearly from 1 at the fade's start to 0 at its end.
  const int samples = count / 2;
  for (int i = 0; i < samples; ++i) {
    const double level =
        (static_cast<double>(left) - static_cast<double>(i) / samples) / static_cast<double>(fade);
    int16_t sample;
    std::memcpy(&sample, bytes + 2 * i, 2);
    sample = static_cast<int16_t>(std::lround(sample * level));
    std::memcpy(bytes + 2 * i, &sample, 2);
  }
  return true;
}

bool TimedTrackEnded() {
  // The exchange clears the report, so one end is told once.
  const uint32_t ended = trackTimer.ended.exchange(0);
  return ended != 0 && ended == trackTimer.armed.load();
}

int NextTimedPosition() {
  const auto& order = fileInfo.Order();
  for (int next = fileInfo.position + 1; next < static_cast<int>(order.size()); ++next) {
    if (!order[static_cast<size_t>(next)].soundEffect) return next;
  }
  return -1;
}

}  // namespace brimtone
