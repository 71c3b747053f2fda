#pragma once

#include <string>

#include "audio_sink.h"
#include "render_options.h"
#include "terminal_host.h"

namespace brimtone::render {

// The file of a track's mix, from 0: OUT itself, or with --all the track's
// file in the folder OUT.
std::string MixPathFor(const RenderOptions& options, AudioFormat format, unsigned track);

// Renders every track (--all) or the current one, each with its stems
// (--stems) when asked: one fresh run of the emulation per file, so that
// each file holds exactly the bytes a render of it alone would. Returns the
// exit status.
int RunTrackJobs(const RenderOptions& options, AudioFormat format, TerminalHost& host);

}  // namespace brimtone::render
