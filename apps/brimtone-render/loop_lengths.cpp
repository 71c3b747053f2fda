/*
 * Searches the current track for a loop or an end in a child process and puts the outcome into
 * words. The limit in minutes becomes a frame count at the loaded header's play timing, so a file
 * must be loaded first.
 */
#include "loop_lengths.h"

#include <cstdio>

#include "exit_status.h"
#include "fresh_run.h"
#include "interruption.h"
#include "player/play_timing.h"
#include "render_options.h"

namespace brimtone::render {

LoopSearchResult SearchTrackLoop(double minutes) {
  const uint64_t frames = FramesForSeconds(minutes * 60, PlayTimingFor(machine.header));
  LoopSearchResult result;
  const int status = RunFresh(
      [&] {
        result = SearchLoop(frames, [] { return Interruption() != 0; });
        return kExitOk;
      },
      &result, sizeof result);
  // Any other status drops whatever result holds and returns a default-constructed one, so a
  // half-finished search is not reported.
  if (status != kExitOk) return {};
  return result;
}

std::string LengthText(const LoopSearchResult& result, double minutes) {
  char text[96];
  switch (result.kind) {
    case LoopSearchResult::Loops:
      std::snprintf(text, sizeof text, "intro %.2f s, loop %.2f s", result.introSeconds,
                    result.loopSeconds);
      break;
    case LoopSearchResult::Ends:
      // For a track that ends, introSeconds holds the time of its end and loopSeconds is not read.
      std::snprintf(text, sizeof text, "ends at %.2f s", result.introSeconds);
      break;
    case LoopSearchResult::NoLoop:
      std::snprintf(text, sizeof text, "no loop within %g min", minutes);
      break;
    case LoopSearchResult::NotSearched:
      std::snprintf(text, sizeof text, "not searched (its PLAY is suppressed)");
      break;
  }
  return text;
}

}  // namespace brimtone::render
