#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimtone {

// The fade after a track's time when nothing gives its fade.
constexpr int32_t kDefaultFadeMs = 8000;

// A track as the listener sees it: the file's own track number (from 0),
// its title and author, and its length before and during the fade-out, in
// milliseconds, when the file or its playlist gives them. Text is UTF-8.
struct TrackEntry {
  uint8_t track = 0;
  std::string title;
  std::string author;
  std::optional<int32_t> timeMs;
  std::optional<int32_t> fadeMs;
  bool soundEffect = false;
};

// A file's track as a playlist line plays it: the line's title and times,
// where it gives them, over the track's own.
inline TrackEntry WithPlaylistLine(TrackEntry track, const TrackEntry& line) {
  if (!line.title.empty()) track.title = line.title;
  if (line.timeMs) track.timeMs = line.timeMs;
  if (line.fadeMs) track.fadeMs = line.fadeMs;
  return track;
}

// What the loaded file says about itself beyond the program: the header's
// text fields or an NSFe's chunks, and a playlist from the file or an M3U.
struct FileInfo {
  enum class Format : uint8_t { Nsf, Nsfe };
  Format format = Format::Nsf;
  std::string path;       // of the NSF or NSFe file read
  bool metadata = false;  // an NSF carried NSFe chunks after its program
  std::string title;      // of the game
  std::string artist;
  std::string copyright;
  std::string ripper;
  std::string text;
  std::optional<uint8_t> regions;  // bit 0 NTSC, bit 1 PAL, bit 2 Dendy
  std::optional<uint8_t> preferredRegion;
  std::vector<TrackEntry> tracks;  // one per track of the file
  // The order of play, when the file or its M3U gives one; entries may
  // repeat a track or leave some out.
  std::vector<TrackEntry> playlist;
  std::string playlistFile;  // the M3U it came from, if any
  bool customVrc7Patches = false;
  // The place in Order() of the current track.
  int position = 0;

  // The entries stepped through: the playlist, else every track.
  const std::vector<TrackEntry>& Order() const { return playlist.empty() ? tracks : playlist; }
};

// The loaded file's record; empty while nothing is loaded.
extern FileInfo fileInfo;

// Makes the entry at `position` of the order current and shows "n / count".
// Without a playlist the positions are the tracks.
void SelectPosition(int position);

}  // namespace brimtone
