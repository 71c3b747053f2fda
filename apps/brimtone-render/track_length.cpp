#include "track_length.h"

#include <algorithm>

namespace brimtone::render {

TrackLength LengthFor(const RenderOptions& options, const TrackEntry* entry,
                      const PlayTiming& timing) {
  TrackLength length;
  const double optionFade = options.features.fadeSeconds;
  if (options.lengthGiven || !entry || !entry->timeMs) {
    length.frames = options.seconds ? FramesForSeconds(*options.seconds, timing) : options.frames;
    length.fadeSeconds = optionFade;
    length.from = options.lengthGiven ? TrackLength::From::Options : TrackLength::From::Default;
    return length;
  }
  double fade = kDefaultFadeSeconds;
  if (options.features.fadeGiven) {
    fade = optionFade;
  } else if (entry->fadeMs) {
    fade = *entry->fadeMs / 1000.0;
  }
  const double seconds = std::min(*entry->timeMs / 1000.0 + fade, kMaxSeconds);
  length.frames = std::max<uint64_t>(FramesForSeconds(seconds, timing), 1);
  length.fadeSeconds = fade;
  length.from = TrackLength::From::File;
  return length;
}

}  // namespace brimtone::render
