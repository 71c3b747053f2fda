#pragma once

#include <cstdint>

#include "machine/machine_state.h"

namespace brimtone {

// Where the current track's music repeats, found by playing it headless
// from its start through the frame loop and hashing the state that decides
// the music at every PLAY call (loop_state.h). The first call whose hash
// an earlier call had is a candidate; it is taken only once the whole loop
// after it has repeated call by call as well, so that a driver reading
// something the hash leaves out (a length counter's status, say) shows as
// a loop that does not hold rather than as a wrong one.
struct LoopSearchResult {
  enum Kind {
    Loops,        // introSeconds, then loopSeconds over and over
    Ends,         // the output holds one level for good from introSeconds
    NoLoop,       // none within the frames searched
    NotSearched,  // the file has no PLAY calls to hash
  };
  Kind kind = NoLoop;
  double introSeconds = 0;
  double loopSeconds = 0;
  // In CPU cycles from INIT's start, for lengths in frames.
  uint64_t introCycles = 0;
  uint64_t loopCycles = 0;
  uint32_t loopCalls = 0;
  uint64_t framesSearched = 0;
};

// A file whose PLAY routine is suppressed (NSF2) has nothing to search.
bool LoopSearchApplies(const NsfHeader& header);

// Plays the current track for at most maxFrames frames, ending at the first
// loop confirmed. The machine and engine are left where the search stopped:
// the caller starts the track again for anything else. stop, when given,
// is asked after every frame whether to give up (as NoLoop).
LoopSearchResult SearchLoop(uint64_t maxFrames, bool (*stop)() = nullptr);

}  // namespace brimtone
