#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/file_info.h"

namespace brimtone {

// One "file::NSF,track,title,time,loop,fade,loopcount" line of a playlist.
struct M3uEntry {
  std::string file;   // as written
  uint8_t track = 0;  // from 0
  std::string title;  // decoded, its escapes undone
  std::optional<int32_t> timeMs;
  std::string loop;  // as written
  std::optional<int32_t> fadeMs;
  std::optional<int32_t> loopCount;
};

// The line's track, title and times, as a track of the order.
inline TrackEntry LineEntry(const M3uEntry& line) {
  TrackEntry entry;
  entry.track = line.track;
  entry.title = line.title;
  entry.timeMs = line.timeMs;
  entry.fadeMs = line.fadeMs;
  return entry;
}

// A playlist name: ends in .m3u, in any letter case.
bool IsPlaylistPath(const std::string& path);

// The ::NSF lines of the text in order; comments, blank lines, other kinds
// and lines whose track cannot be read are skipped.
std::vector<M3uEntry> ParseM3u(std::string_view text);

// "h:m:s", "m:s" or "s", each with an optional ".mmm", in milliseconds;
// nothing for an empty or unreadable time.
std::optional<int32_t> ParseM3uTime(std::string_view text);

// The file an entry names, relative to the playlist's folder, with `\` read
// as a separator; a name that is missing as written but differs only in
// letter case from one in its folder is found.
std::string ResolvePlaylistFile(const std::string& playlistPath, const std::string& file);

// Reads the playlist file; false with the reason when it cannot be read.
bool ReadM3uFile(const std::string& path, std::vector<M3uEntry>& entries, std::string& error);

}  // namespace brimtone
