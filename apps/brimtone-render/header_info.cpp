/*
 * Builds the report on a loaded file's header, tracks and playlist, as aligned text or as JSON.
 * Both forms draw on the same small helpers, so chips, regions and track lengths read alike in
 * each. They take two headers: stored supplies the values as the file holds them, while loaded
 * supplies the track counts in use, the NSF2 flags and the play rate. The caller's length function
 * is asked about each entry, and loop search results are added only when lengths is not null.
 */
#include "header_info.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "loop_lengths.h"
#include "play_rate.h"

namespace brimtone::render {
namespace {

struct ChipBit {
  uint8_t bit;
  const char* name;
};
// All eight bits have an entry, so ChipNames leaves out no bit that is set. The order here is the
// order in the report.
constexpr ChipBit kChips[] = {{0x01, "VRC6"},        {0x02, "VRC7"},       {0x04, "FDS"},
                              {0x08, "MMC5"},        {0x10, "Namco 163"},  {0x20, "Sunsoft 5B"},
                              {0x40, "unknown $40"}, {0x80, "unknown $80"}};

// The bits of chips Brimtone has no voices for; every other chip named
// plays, together with the rest.
constexpr uint8_t kUnplayedBits = 0xC0;

// An expansion byte of 0x05 gives VRC6 and FDS; 0 gives an empty list.
std::vector<std::string> ChipNames(uint8_t expansion) {
  std::vector<std::string> names;
  for (const ChipBit& chip : kChips) {
    if (expansion & chip.bit) names.emplace_back(chip.name);
  }
  return names;
}

// What the engine makes of the byte: every chip named plays, together, but
// for the bits of no known chip. Alone, they leave the 2A03 alone; beside a
// chip that plays, they are named as not played.
std::string ChipNote(uint8_t expansion) {
  // For example, 0x01 needs no note, 0x40 alone is an unknown bit with only the 2A03 playing, and
  // 0x41 gives "not played: unknown $40", since VRC6 plays beside it.
  const uint8_t unknown = expansion & kUnplayedBits;
  if (unknown == 0) return {};
  if ((expansion & static_cast<uint8_t>(~kUnplayedBits)) == 0) {
    constexpr const char* kOnly2A03 = ": Brimtone plays only the 2A03";
    return std::string(unknown == kUnplayedBits ? "unknown bits" : "an unknown bit") + kOnly2A03;
  }
  std::string unplayed;
  for (const std::string& name : ChipNames(unknown)) {
    unplayed += (unplayed.empty() ? "" : ", ") + name;
  }
  return "not played: " + unplayed;
}

bool BankSwitched(const NsfHeader& header) {
  // A single bank value other than 0 marks the file as bank-switched; all zeros mean that it is
  // not.
  for (const uint8_t bank : header.bankInit) {
    if (bank != 0) return true;
  }
  return false;
}

std::string Region(uint8_t flags) {
  // The bit for both regions is tested first, so it wins whatever the PAL bit says: 0x03 is "NTSC
  // and PAL".
  if (flags & 0x02) return "NTSC and PAL";
  return (flags & 0x01) ? "PAL" : "NTSC";
}

std::string Hex16(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value);
  return text;
}

std::string Speed(uint16_t microseconds) {
  // 0 is answered first, as it has no rate and would be a divisor below. A period of 16639 gives
  // "16639 us (60.0998 Hz)".
  if (microseconds == 0) return "0 (not set)";
  char text[48];
  std::snprintf(text, sizeof text, "%u us (%.4f Hz)", microseconds, 1e6 / microseconds);
  return text;
}

// A count the loader replaced is shown with what the file holds.
std::string Replaced(unsigned used, unsigned stored) {
  // A stored 0 that was replaced by 1 reads "1 (stored as 0)".
  std::string text = std::to_string(used);
  if (used != stored) text += " (stored as " + std::to_string(stored) + ")";
  return text;
}

std::string Milliseconds(int32_t ms) {
  char text[32];
  // 62000 splits into 1 minute, 62 % 60 = 2 seconds and 0 milliseconds: "1:02.000". Minutes are
  // not carried into hours, so an hour reads "60:00.000".
  std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string Format(const FileInfo& info) {
  if (info.format == FileInfo::Format::Nsfe) return "NSFe";
  return info.metadata ? "NSF with metadata" : "NSF";
}

// Here each region is a bit, so several can be named: 0x05 gives "NTSC, Dendy". Bits above the
// third are ignored.
std::string RegionNames(uint8_t bits) {
  std::string names;
  const char* const kNames[] = {"NTSC", "PAL", "Dendy"};
  for (int i = 0; i < 3; ++i) {
    if (bits & (1 << i)) names += (names.empty() ? "" : ", ") + std::string(kNames[i]);
  }
  return names.empty() ? "none" : names;
}

// Here the value is an index and not a set of bits: 2 means Dendy, and 3 or more is shown as
// unknown with its number.
std::string PreferredRegion(uint8_t value) {
  const char* const kNames[] = {"NTSC", "PAL", "Dendy"};
  return value < 3 ? kNames[value] : "unknown " + std::to_string(value);
}

// "1:02.000 + fade 0:08.000", with "(default)" when the file gives no fade,
// or "no time".
std::string TrackTimes(const TrackEntry& entry, const TrackLength& length) {
  // timeMs is read below without a test, which rests on a length from the file having one.
  if (length.from != TrackLength::From::File) return "no time";
  std::string text = Milliseconds(*entry.timeMs) + " + fade " +
                     Milliseconds(static_cast<int32_t>(length.fadeSeconds * 1000 + 0.5));
  if (!entry.fadeMs) text += " (default)";
  return text;
}

// The track's loop search result, where --lengths asked for it.
const LoopSearchResult* LoopOf(const TrackEntry& entry, const TrackLengths* lengths) {
  // The results are indexed by the track's number counted from 0, not by its place in the
  // playlist, so a track listed twice shows the same result both times. Null stands for no search,
  // or for a track beyond the results.
  if (!lengths || entry.track >= lengths->tracks.size()) return nullptr;
  return &lengths->tracks[entry.track];
}

const char* KindName(LoopSearchResult::Kind kind) {
  // There is no default case, so a compiler can warn when a new kind has no name here.
  switch (kind) {
    case LoopSearchResult::Loops:
      return "loops";
    case LoopSearchResult::Ends:
      return "ends";
    case LoopSearchResult::NoLoop:
      return "no loop";
    case LoopSearchResult::NotSearched:
      break;
  }
  return "not searched";
}

std::string TrackLine(const TrackEntry& entry, const TrackLength& length,
                      const TrackLengths* lengths) {
  std::string text = entry.title.empty() ? "(no title)" : entry.title;
  if (!entry.author.empty()) text += " by " + entry.author;
  text += ", " + TrackTimes(entry, length);
  if (entry.soundEffect) text += ", sound effect";
  if (const LoopSearchResult* loop = LoopOf(entry, lengths)) {
    text += ", " + LengthText(*loop, lengths->minutes);
  }
  return text;
}

// With --lengths: loopSearch (loops, ends, no loop or not searched),
// introSeconds (where the loop starts, or where a track that ends falls
// silent), loopSeconds and loopCalls, each null where there is none.
nlohmann::ordered_json TrackJson(const TrackEntry& entry, const TrackLength& length,
                                 const TrackLengths* lengths) {
  nlohmann::ordered_json json;
  // Tracks count from 0 inside the program and from 1 in the report.
  json["track"] = entry.track + 1;
  json["title"] = entry.title;
  json["author"] = entry.author;
  // A null keeps "the file gives no time" apart from a time of 0. The length the render would
  // really use is in renderFrames and renderFadeSeconds.
  json["timeMs"] = entry.timeMs ? nlohmann::ordered_json(*entry.timeMs) : nullptr;
  json["fadeMs"] = entry.fadeMs ? nlohmann::ordered_json(*entry.fadeMs) : nullptr;
  json["soundEffect"] = entry.soundEffect;
  json["renderFrames"] = length.frames;
  json["renderFadeSeconds"] = length.fadeSeconds;
  if (const LoopSearchResult* loop = LoopOf(entry, lengths)) {
    // A track that ends has an intro, up to where it falls silent, but no loop, so only
    // introSeconds is filled in for both kinds.
    const bool loops = loop->kind == LoopSearchResult::Loops;
    const bool ends = loop->kind == LoopSearchResult::Ends;
    json["loopSearch"] = KindName(loop->kind);
    json["introSeconds"] = loops || ends ? nlohmann::ordered_json(loop->introSeconds) : nullptr;
    json["loopSeconds"] = loops ? nlohmann::ordered_json(loop->loopSeconds) : nullptr;
    json["loopCalls"] = loops ? nlohmann::ordered_json(loop->loopCalls) : nullptr;
  }
  return json;
}

}  // namespace

std::string HeaderInfoText(const NsfHeader& stored, const NsfHeader& loaded, const FileInfo& info,
                           const LengthOf& length, const TrackLengths* lengths) {
  const PlayRate rate = PlayRateFor(loaded);
  std::string text;
  // Pads the label to 16 columns so that the values line up: "Tracks:" is followed by nine spaces.
  auto line = [&text](const char* name, const std::string& value) {
    char label[24];
    std::snprintf(label, sizeof label, "%-16s", name);
    text += label + value + "\n";
  };
  line("Format:", Format(info));
  line("Title:", info.title);
  line("Artist:", info.artist);
  line("Copyright:", info.copyright);
  if (!info.ripper.empty()) line("Ripper:", info.ripper);
  line("Version:", std::to_string(stored.version));
  if (Nsf2Flags(loaded) != 0) {
    char flags[8];
    std::snprintf(flags, sizeof flags, "$%02X", Nsf2Flags(loaded));
    line("NSF2 flags:", flags);
  }
  line("Tracks:", Replaced(loaded.totalSongs, stored.totalSongs));
  line("Starting track:", Replaced(loaded.startingSong, stored.startingSong));
  line("Load address:", Hex16(Le16(stored.loadAddress)));
  line("Init address:", Hex16(Le16(stored.initAddress)));
  line("Play address:", Hex16(Le16(stored.playAddress)));
  std::string chips;
  for (const std::string& name : ChipNames(stored.expansion)) {
    chips += (chips.empty() ? "" : ", ") + name;
  }
  if (chips.empty()) chips = "none";
  // The note follows the names in brackets: 0x41 gives "VRC6, unknown $40 (not played: unknown
  // $40)".
  if (const std::string note = ChipNote(stored.expansion); !note.empty()) {
    chips += " (" + note + ")";
  }
  line("Expansion:", chips);
  std::string banks = "no";
  if (BankSwitched(stored)) {
    banks = "yes, initial banks";
    // Once one bank is set all of them are listed, zeros included, because a bank's place in the
    // list matters.
    for (const uint8_t bank : stored.bankInit) {
      char number[8];
      std::snprintf(number, sizeof number, " %02X", bank);
      banks += number;
    }
  }
  line("Bank-switched:", banks);
  line("Region:", Region(stored.palNtscFlags));
  line("NTSC speed:", Speed(Le16(stored.ntscSpeed)));
  line("PAL speed:", Speed(Le16(stored.palSpeed)));
  char used[96];
  // This is the rate worked out from the loaded header, which may differ from the speeds stored in
  // the file, printed just above.
  std::snprintf(used, sizeof used, "%.4f Hz (PLAY every %.7g cycles of the %s CPU clock%s)",
                rate.hertz, rate.periodCycles, rate.pal ? "PAL" : "NTSC",
                rate.usual ? ", once a frame" : "");
  line("Play rate used:", used);
  if (info.regions) line("Regions:", RegionNames(*info.regions));
  if (info.preferredRegion) line("Preferred region:", PreferredRegion(*info.preferredRegion));
  if (info.customVrc7Patches) line("VRC7 patches:", "the file's own set");
  for (const TrackEntry& entry : info.tracks) {
    line(("Track " + std::to_string(entry.track + 1) + ":").c_str(),
         TrackLine(entry, length(entry), lengths));
  }
  if (!info.playlist.empty()) {
    line("Playlist:", info.playlistFile.empty() ? "the file's own" : info.playlistFile);
    for (size_t i = 0; i < info.playlist.size(); ++i) {
      // A playlist entry is a TrackEntry of its own, so its title and length are worked out from
      // it and not from the track list. The label is the place in the playlist, and the line names
      // the track.
      const TrackEntry& entry = info.playlist[i];
      line(("  " + std::to_string(i + 1) + ":").c_str(),
           "track " + std::to_string(entry.track + 1) + ", " +
               TrackLine(entry, length(entry), lengths));
    }
  }
  // A newline is added only if the text does not end in one. back() is reached only when the text
  // is not empty.
  if (!info.text.empty()) text += "Text:\n" + info.text + (info.text.back() == '\n' ? "" : "\n");
  return text;
}

// ordered_json keeps the keys in the order they are set here, so moving a line moves its key in
// the output. Addresses, speeds and the expansion byte are plain numbers, where the text form
// formats them.
std::string HeaderInfoJson(const NsfHeader& stored, const NsfHeader& loaded, const FileInfo& info,
                           const LengthOf& length, const TrackLengths* lengths) {
  const PlayRate rate = PlayRateFor(loaded);
  nlohmann::ordered_json json;
  json["format"] = Format(info);
  json["title"] = info.title;
  json["artist"] = info.artist;
  json["copyright"] = info.copyright;
  json["ripper"] = info.ripper;
  json["version"] = stored.version;
  json["nsf2Flags"] = Nsf2Flags(loaded);
  // The count in use and the stored one are both given every time, so a reader can compare them
  // without parsing a note.
  json["tracks"] = loaded.totalSongs;
  json["tracksStored"] = stored.totalSongs;
  json["startingTrack"] = loaded.startingSong;
  json["startingTrackStored"] = stored.startingSong;
  json["loadAddress"] = Le16(stored.loadAddress);
  json["initAddress"] = Le16(stored.initAddress);
  json["playAddress"] = Le16(stored.playAddress);
  json["expansion"] = stored.expansion;
  json["chips"] = ChipNames(stored.expansion);
  // An empty array when none of the unknown bits is set.
  json["chipsNotPlayed"] = ChipNames(stored.expansion & kUnplayedBits);
  json["bankSwitched"] = BankSwitched(stored);
  // Written even when bankSwitched is false; the text form lists the banks only when it is true.
  json["banks"] = std::vector<int>(std::begin(stored.bankInit), std::end(stored.bankInit));
  json["region"] = Region(stored.palNtscFlags);
  json["ntscSpeed"] = Le16(stored.ntscSpeed);
  json["palSpeed"] = Le16(stored.palSpeed);
  json["playRateHz"] = rate.hertz;
  json["playPeriodCycles"] = rate.periodCycles;
  json["playOncePerFrame"] = rate.usual;
  json["machine"] = rate.pal ? "PAL" : "NTSC";
  json["regions"] = info.regions ? nlohmann::ordered_json(RegionNames(*info.regions)) : nullptr;
  json["preferredRegion"] = info.preferredRegion
                                ? nlohmann::ordered_json(PreferredRegion(*info.preferredRegion))
                                : nullptr;
  json["customVrc7Patches"] = info.customVrc7Patches;
  json["text"] = info.text;
  nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
  for (const TrackEntry& entry : info.tracks)
    tracks.push_back(TrackJson(entry, length(entry), lengths));
  json["trackList"] = tracks;
  // Without a loop search the key is missing altogether, and not null.
  if (lengths) json["loopSearchMinutes"] = lengths->minutes;
  nlohmann::ordered_json playlist = nlohmann::ordered_json::array();
  for (const TrackEntry& entry : info.playlist)
    playlist.push_back(TrackJson(entry, length(entry), lengths));
  // A file without a playlist gets an empty array here.
  json["playlist"] = playlist;
  json["playlistFile"] = info.playlistFile;
  // Text that is not valid UTF-8 cannot be in the file by now, but a
  // replacement character is better than no report at all.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace brimtone::render
