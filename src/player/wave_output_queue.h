#pragma once

#include <array>
#include <cstdint>

#include "player/wave_output.h"

namespace brimtone {

// The buffers an audio device holds, in queue order. Not thread-safe: the
// device guards it with its own lock. Fixed capacity, so queuing never
// allocates; the play thread has far fewer buffers than that in flight.
class WaveQueue {
 public:
  static constexpr int kCapacity = 64;

  // Appends the buffer. A buffer that does not fit is handed back done at
  // once, unplayed, so that its owner is never left waiting for it.
  void Push(WaveBuffer& buffer);
  // Copies up to size bytes of queued sound to out, in queue order, and hands
  // back every buffer it finishes (empty ones included). Returns the bytes
  // copied; the caller fills the rest with silence.
  int Drain(uint8_t* out, int size);
  // Hands back the count oldest buffers whole; returns how many there were.
  int CompleteOldest(int count);
  // Hands back every queued buffer.
  void HandBackAll();
  int size() const { return count_; }

 private:
  void PopFront();

  std::array<WaveBuffer*, kCapacity> ring_{};
  int head_ = 0;
  int count_ = 0;
  int frontOffset_ = 0;  // bytes of the front buffer already taken
};

}  // namespace brimtone
