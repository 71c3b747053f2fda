#pragma once

#include <cstdint>
#include <string>

#include "audio_sink.h"
#include "feature_options.h"
#include "progress_bar.h"
#include "terminal_host.h"

namespace brimtone::render {

class CallProfile;

// One render of the current track through the frame loop: at most `frames`
// frames, ending early where the sound falls silent when asked to, its
// calls counted into a profile if one is given.
struct TrackRun {
  uint64_t frames = 0;
  bool stopOnSilence = false;
  CallProfile* profile = nullptr;
};

struct TrackRunResult {
  bool written = false;
  uint64_t frames = 0;  // rendered
};

// Renders the frames exactly as the play thread fills its buffers, until
// the last, a failed write, a failed log or an interruption; the sink is
// the caller's to close.
TrackRunResult RenderTrack(const TrackRun& run, const FeatureOptions& features, AudioSink& sink,
                           TerminalHost& host, ProgressBar& progress);

}  // namespace brimtone::render
