#pragma once

#include <atomic>
#include <cstdint>

namespace brimtone {

// The length of the track in play when its file or playlist gives it a
// time: armed by the dialog thread at each start, taken by the play thread
// when it starts the track, which says when the track is over. 0 frames: it
// plays until Stop. Each arming is numbered, so that the end of a track the
// dialog has already left (a frame of it still in hand at a track change)
// is not taken for the end of the next.
struct TrackTimer {
  std::atomic<uint64_t> frames{0};      // in all, the fade included
  std::atomic<uint64_t> fadeFrames{0};  // the last ones, fading out
  std::atomic<uint32_t> armed{0};       // the arming's number, from 1
  std::atomic<uint32_t> ended{0};       // the number of the one that ended
};
extern TrackTimer trackTimer;

// The play thread's copy of one arming.
struct TimedTrack {
  uint64_t frames = 0;
  uint64_t fadeFrames = 0;
  uint32_t armed = 0;
};

// Dialog thread: the current entry's time and fade (the default fade when
// only the time is given), in frames of the loaded file's timing.
void ArmTrackTimer();

// Play thread, as it starts a track: the latest arming.
TimedTrack TakeTrackTimer();

// Play thread: fades the 16-bit samples of the track's frame `frame`
// (counted from 0 at its start) where the fade covers it. False once the
// track is over, which is then said for the dialog: the frame is not to be
// played.
bool ShapeTimedFrame(const TimedTrack& track, uint64_t frame, uint8_t* bytes, int count);

// Dialog thread: whether the track armed last has ended since the last ask.
bool TimedTrackEnded();

// Dialog thread: the position that follows the current one, sound-effect
// tracks skipped; -1 after the last.
int NextTimedPosition();

}  // namespace brimtone
