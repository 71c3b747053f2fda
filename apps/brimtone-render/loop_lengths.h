#pragma once

#include <string>

#include "player/loop_search.h"

namespace brimtone::render {

// The loop search of the current track over at most minutes of it, run in
// a child process of its own so that the render after it starts as fresh
// as without it. An interrupted or failed search is NoLoop with no frames.
LoopSearchResult SearchTrackLoop(double minutes);

// One track's line of --info --lengths: "intro 3.20 s, loop 45.07 s",
// "ends at 4.52 s", "no loop within 15 min" or "not searched (its PLAY is suppressed)".
std::string LengthText(const LoopSearchResult& result, double minutes);

}  // namespace brimtone::render
