#pragma once

#include <atomic>
#include <cstdint>

namespace brimtone {

// The length of the track in play when its file or playlist gives it a
// time: set by the dialog thread at each start, read by the play thread,
// which says when the track is over. 0 frames: it plays until Stop.
struct TrackTimer {
  std::atomic<uint64_t> frames{0};      // in all, the fade included
  std::atomic<uint64_t> fadeFrames{0};  // the last ones, fading out
  std::atomic<bool> ended{false};
};
extern TrackTimer trackTimer;

// Dialog thread: the current entry's time and fade (the default fade when
// only the time is given), in frames of the loaded file's timing.
void ArmTrackTimer();

// Play thread: fades the 16-bit samples of the track's frame `frame`
// (counted from 0 at its start) where the fade covers it. False once the
// track is over: the frame is then not to be played.
bool ShapeTimedFrame(uint64_t frame, uint8_t* bytes, int count);

// Dialog thread: the position that follows the current one, sound-effect
// tracks skipped; -1 after the last.
int NextTimedPosition();

}  // namespace brimtone
