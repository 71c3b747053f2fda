#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine/file_info.h"
#include "machine/machine_state.h"
#include "player/loop_search.h"
#include "track_length.h"

namespace brimtone::render {

// What a track renders for without -s or --frames.
using LengthOf = std::function<TrackLength(const TrackEntry&)>;

// With --lengths, each track's loop search over the minutes searched,
// reported with each track and playlist entry.
struct TrackLengths {
  std::vector<LoopSearchResult> tracks;  // from track 1
  double minutes = 0;
};

// The header report of --info. stored is the header as the file holds it,
// loaded the copy the loader keeps (with a zero track count or starting
// track replaced); info the file's metadata, reported per track and per
// playlist entry. Text is UTF-8, decoded from what the file holds.
std::string HeaderInfoText(const NsfHeader& stored, const NsfHeader& loaded, const FileInfo& info,
                           const LengthOf& length, const TrackLengths* lengths = nullptr);
std::string HeaderInfoJson(const NsfHeader& stored, const NsfHeader& loaded, const FileInfo& info,
                           const LengthOf& length, const TrackLengths* lengths = nullptr);

}  // namespace brimtone::render
