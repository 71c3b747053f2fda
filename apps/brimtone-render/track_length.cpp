/*
 * Turns options, a track's own times and a loop search result into a count of play buffers and a
 * fade length. LengthFor tries the sources in order and falls through when one has nothing to
 * offer; RunTrackJobs calls it once without a loop for an estimate and again when the track is
 * ready to render.
 */
#include "track_length.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brimtone::render {
namespace {

uint64_t FramesForCycles(double cycles, const PlayTiming& timing) {
  // Rounded up so that the end is not cut: 3.2 buffers become 4.
  const auto frames = static_cast<uint64_t>(std::ceil(cycles / timing.bufferCycles));
  return std::clamp<uint64_t>(frames, 1, FramesForSeconds(kMaxSeconds, timing));
}

// The intro, the loops and the fade after them; a track that ends to its
// end and the fade. None where no loop was found.
std::optional<TrackLength> LoopsLength(const FeatureOptions& features, const LoopSearchResult& loop,
                                       const PlayTiming& timing) {
  const double clock = timing.cpuClockHz;
  if (loop.kind == LoopSearchResult::Loops) {
    const double fade = features.fadeGiven ? features.fadeSeconds : kLoopsFadeSeconds;
    // With an intro of 1,000,000 cycles, two loops of 3,000,000 and a 5 s fade at a clock of
    // 1,800,000, this is 16,000,000 cycles. features.loops must hold a value, which LengthFor
    // checks first.
    const double cycles =
        static_cast<double>(loop.introCycles) +
        static_cast<double>(*features.loops) * static_cast<double>(loop.loopCycles) + fade * clock;
    return TrackLength{FramesForCycles(cycles, timing), fade, TrackLength::From::Loops};
  }
  if (loop.kind == LoopSearchResult::Ends) {
    // The five-second default is for loops only; here the option's value counts as it is.
    const double fade = features.fadeSeconds;
    return TrackLength{FramesForCycles((loop.introSeconds + fade) * clock, timing), fade,
                       TrackLength::From::Loops};
  }
  return std::nullopt;
}

}  // namespace

TrackLength LengthFor(const RenderOptions& options, const TrackEntry* entry,
                      const LoopSearchResult* loop, const PlayTiming& timing) {
  TrackLength length;
  const double optionFade = options.features.fadeSeconds;
  if (!options.lengthGiven && options.features.loops && loop) {
    if (const auto loops = LoopsLength(options.features, *loop, timing)) return *loops;
  }
  if (options.lengthGiven || !entry || !entry->timeMs) {
    // Seconds win over frames when both are set.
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
  // A time of 60000 ms and a fade of 2500 ms give 62.5 s. The cap shortens the total, not the
  // fade.
  const double seconds = std::min(*entry->timeMs / 1000.0 + fade, kMaxSeconds);
  length.frames = std::max<uint64_t>(FramesForSeconds(seconds, timing), 1);
  length.fadeSeconds = fade;
  length.from = TrackLength::From::File;
  return length;
}

uint64_t SoundBytesFor(uint64_t frames, const PlayTiming& timing, PcmLayout layout) {
  const double samples =
      static_cast<double>(frames) * timing.bufferCycles * layout.sampleRate / timing.cpuClockHz;
  // One sample more a frame than the mean, for how they fall.
  const auto each = static_cast<uint64_t>(std::ceil(samples)) + frames;
  // 100 frames averaging 735.5 samples give 73550 + 100 = 73650, or 294600 bytes in stereo.
  return each * static_cast<uint64_t>(layout.channels) * 2;
}

}  // namespace brimtone::render
