#pragma once

#include <string>
#include <vector>

#include "audio_sink.h"
#include "render_options.h"
#include "track_jobs.h"

namespace brimtone::render {

// One file a run writes, and how a message names it.
struct RunOutput {
  std::string what;  // e.g. "OUT", "--trace LOG", "the square1 stem"
  std::string path;
};

// Every file the run will write for the planned tracks: the audio (or with
// --all each track's file), the stems, the trace log and the profile's
// files. Audio on standard output is no file.
std::vector<RunOutput> RunOutputsFor(const RenderOptions& options, AudioFormat format,
                                     const std::vector<PlannedTrack>& plan);

// The line that refuses the first output that is an input (the file named,
// and for a playlist every file its entries play) or an output named before
// it (the same file by another name or link counts), naming both; empty
// when all are distinct.
std::string OutputClash(const std::vector<std::string>& inputs,
                        const std::vector<RunOutput>& outputs);

}  // namespace brimtone::render
