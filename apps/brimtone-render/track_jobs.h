#pragma once

#include <string>
#include <vector>

#include "audio_sink.h"
#include "machine/file_info.h"
#include "render_options.h"
#include "terminal_host.h"
#include "voice_stems.h"

namespace brimtone::render {

// One track to render: the file that holds it (empty: the one loaded), the
// track as the listener sees it, and its number in the file names.
struct PlannedTrack {
  std::string file;
  TrackEntry entry;
  unsigned number = 1;
  bool fromPlaylist = false;  // entry holds an M3U line's values alone
};

// The track as it plays from the loaded file: a playlist line's title and
// times over the file's own. False when the file has no such track.
bool MergedEntry(const PlannedTrack& planned, TrackEntry& entry);

// The tracks --all renders from the loaded file: its playlist, else every
// track, sound effects left out unless asked for; numbered by their place
// in that order.
std::vector<PlannedTrack> FileTracks(const RenderOptions& options);

// The loaded file's voices that get a stem (none without --stems): a voice
// left out of the mix never sounds in it.
std::vector<Voice> StemVoices(const RenderOptions& options);

// The file of a track's mix: OUT itself, or with --all "NN Title.ext" in
// the folder OUT, NN the track's number and Title the one given.
std::string MixPathFor(const RenderOptions& options, AudioFormat format, unsigned number,
                       const std::string& title);

// Renders every track (--all) or the current one, each with its stems
// (--stems) when asked: one fresh run of the emulation per file, so that
// each file holds exactly the bytes a render of it alone would. Returns the
// exit status.
int RunTrackJobs(const RenderOptions& options, const std::vector<PlannedTrack>& plan,
                 AudioFormat format, TerminalHost& host);

// Loads the file for rendering; false when it was refused (the host has
// said why).
bool LoadForRender(const std::string& path);

}  // namespace brimtone::render
