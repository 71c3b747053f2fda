/*
 * Reads a run of chunks, each a length, an id and a body, into an NsfeContent, and turns such
 * metadata into a FileInfo. ReadChunks checks the bounds of a chunk, handles those that build the
 * header or locate the program itself, and passes the describing ones to ReadMetadata, which
 * stores their text undecoded. INFO must come before DATA, but BANK and RATE may stand on either
 * side of INFO because ReadInfo leaves their header fields alone. FillFileInfo is the later step
 * that decodes the text, falling back on the header's fields.
 */
#include "machine/nsfe_chunks.h"

#include <cstring>

#include "machine/text_decode.h"

namespace brimtone {
namespace {

constexpr uint16_t kDefaultNtscRate = 16639;
constexpr uint16_t kDefaultPalRate = 19997;

uint32_t Le32(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void PutLe16(uint8_t (&field)[2], uint16_t value) {
  field[0] = static_cast<uint8_t>(value);
  field[1] = static_cast<uint8_t>(value >> 8);
}

// Empty strings are kept, because a string's place in the list is its track number or its auth
// field: the bytes A 0 0 B give A, an empty string and B. A zero at the very end adds no further
// string.
std::vector<std::string> Strings(const uint8_t* bytes, std::size_t size) {
  std::vector<std::string> strings;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) continue;
    strings.emplace_back(reinterpret_cast<const char*>(bytes + start), i - start);
    start = i + 1;
  }
  // The last string may lack its zero.
  if (start < size)
    strings.emplace_back(reinterpret_cast<const char*>(bytes + start), size - start);
  return strings;
}

// One to three bytes left over at the end are dropped. Four $FF bytes become -1, and FillFileInfo
// takes a negative time as not given.
std::vector<int32_t> Times(const uint8_t* bytes, std::size_t size) {
  std::vector<int32_t> times;
  for (std::size_t i = 0; i + 4 <= size; i += 4)
    times.push_back(static_cast<int32_t>(Le32(bytes + i)));
  return times;
}

bool IsIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

// NSFe ids are four letters or digits; anything else is not a chunk at all,
// which tells old NSF files' junk after the program from metadata.
bool IsChunkId(const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) {
    if (!IsIdCharacter(id[i])) return false;
  }
  return true;
}

// The tenth byte, the starting song, is optional: a stored 4 becomes 5, and a missing one becomes
// 1.
bool ReadInfo(const uint8_t* bytes, std::size_t size, NsfHeader& header) {
  if (size < 9) return false;
  std::memcpy(header.magic, "NESM", 4);
  header.magicEnd = 0x1A;
  header.version = 1;
  header.loadAddress[0] = bytes[0], header.loadAddress[1] = bytes[1];
  header.initAddress[0] = bytes[2], header.initAddress[1] = bytes[3];
  header.playAddress[0] = bytes[4], header.playAddress[1] = bytes[5];
  header.palNtscFlags = bytes[6];
  header.expansion = bytes[7];
  header.totalSongs = bytes[8];
  // Stored from 0; the header counts from 1.
  header.startingSong = static_cast<uint8_t>((size > 9 ? bytes[9] : 0) + 1);
  return true;
}

// The describing chunks, which may stand in an NSFe file or an NSF's suffix.
bool ReadMetadata(const char* id, const uint8_t* bytes, std::size_t size, NsfeMetadata& metadata) {
  // False means only that the id is not one of these; ReadChunks decides whether that is an error.
  // A repeated chunk replaces what the earlier one stored.
  const std::string name(id, 4);
  if (name == "auth") {
    metadata.auth = Strings(bytes, size);
  } else if (name == "tlbl") {
    metadata.titles = Strings(bytes, size);
  } else if (name == "taut") {
    metadata.authors = Strings(bytes, size);
  } else if (name == "time") {
    metadata.times = Times(bytes, size);
  } else if (name == "fade") {
    metadata.fades = Times(bytes, size);
  } else if (name == "plst") {
    // Set even for an empty chunk, so an empty playlist differs from none.
    metadata.playlist.emplace(bytes, bytes + size);
  } else if (name == "psfx") {
    metadata.soundEffects.assign(bytes, bytes + size);
  } else if (name == "text") {
    const auto* text = reinterpret_cast<const char*>(bytes);
    metadata.text.emplace(text, strnlen(text, size));
  } else if (name == "regn") {
    metadata.regions.assign(bytes, bytes + size);
  } else {
    return false;
  }
  return true;
}

std::string Named(const char (&id)[5]) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    name += c >= 0x20 && c < 0x7F ? id[i] : '?';
  }
  return "\"" + name + "\"";
}

}  // namespace

std::string ReadChunks(const uint8_t* bytes, std::size_t size, ChunkSource source,
                       NsfeContent& content) {
  const bool file = source == ChunkSource::NsfeFile;
  bool haveInfo = false, haveData = false;
  // Without a RATE chunk, in whatever place it comes, the usual rates.
  PutLe16(content.header.ntscSpeed, kDefaultNtscRate);
  PutLe16(content.header.palSpeed, kDefaultPalRate);
  std::size_t at = 0;
  while (at < size) {
    // The length test below relies on this as much as the header read does: with at least 8 bytes
    // left, size - at - 8 cannot wrap round.
    if (size - at < 8) return "the file ends inside a chunk's header";
    const uint32_t length = Le32(bytes + at);
    char id[5] = {};
    std::memcpy(id, bytes + at + 4, 4);
    if (!IsChunkId(id)) return "a chunk has no valid id";
    if (length > size - at - 8) return "the " + Named(id) + " chunk runs past the end of the file";
    const uint8_t* body = bytes + at + 8;
    at += 8 + static_cast<std::size_t>(length);
    const std::string name(id, 4);
    if (name == "NEND") break;
    if (file && name == "INFO") {
      if (haveInfo) return "the file has more than one INFO chunk";
      if (!ReadInfo(body, length, content.header)) return "the INFO chunk is shorter than 9 bytes";
      haveInfo = true;
    } else if (file && name == "DATA") {
      if (!haveInfo) return "the DATA chunk comes before the INFO chunk";
      if (haveData) return "the file has more than one DATA chunk";
      // Points into the caller's bytes without copying, so they must stay alive as long as
      // content.data is used.
      content.data = body;
      content.dataBytes = length;
      haveData = true;
    } else if (file && name == "BANK") {
      // Cleared first, so a BANK of fewer than 8 bytes leaves zeros in the other slots even after
      // an earlier BANK.
      std::memset(content.header.bankInit, 0, sizeof content.header.bankInit);
      std::memcpy(content.header.bankInit, body, length < 8 ? length : 8);
    } else if (file && name == "RATE") {
      // Two bytes set the NTSC speed alone and four set both; a speed the chunk is too short for
      // keeps its value.
      if (length >= 2)
        PutLe16(content.header.ntscSpeed, static_cast<uint16_t>(body[0] | body[1] << 8));
      if (length >= 4)
        PutLe16(content.header.palSpeed, static_cast<uint16_t>(body[2] | body[3] << 8));
    } else if (!file && (name == "INFO" || name == "DATA" || name == "BANK" || name == "RATE")) {
      // The header holds these.
    } else if (name == "NSF2") {
      if (length >= 1) content.nsf2Flags = body[0];
    } else if (name == "VRC7") {
      if (length < 1) return "the VRC7 chunk is empty";
      if (body[0] == 1) {
        return "the file is for the YM2413, whose instrument set Brimtone does not have";
      }
      if (body[0] != 0)
        return "the VRC7 chunk names an unknown chip variant " + std::to_string(body[0]);
      // One variant byte and 128 patch bytes; a shorter chunk is accepted but leaves vrc7Patches
      // unset.
      if (length >= 129) {
        content.vrc7Patches.emplace();
        std::memcpy(content.vrc7Patches->data(), body + 1, 128);
      }
    } else if (!ReadMetadata(id, body, length, content.metadata) && id[0] >= 'A' && id[0] <= 'Z') {
      return "the file needs a chunk " + Named(id) + " that Brimtone does not know";
    }
  }
  if (file && !haveInfo) return "the file has no INFO chunk";
  if (file && !haveData) return "the file has no DATA chunk";
  return {};
}

void FillFileInfo(const NsfHeader& header, const NsfeMetadata* metadata, FileInfo& info) {
  const std::vector<std::string> none;
  const std::vector<std::string>& auth = metadata ? metadata->auth : none;
  // An auth string that is present wins even when empty. The field is taken by reference to keep
  // its array type, so sizeof gives 32 and not a pointer's size.
  const auto authOr = [&auth](std::size_t i, const char(&field)[32]) {
    return i < auth.size() ? DecodeText(auth[i]) : DecodeField(field, sizeof field);
  };
  info.title = authOr(0, header.songName);
  info.artist = authOr(1, header.artist);
  info.copyright = authOr(2, header.rightsHolder);
  info.ripper = auth.size() > 3 ? DecodeText(auth[3]) : std::string();
  info.tracks.assign(header.totalSongs, TrackEntry{});
  for (std::size_t t = 0; t < info.tracks.size(); ++t) {
    TrackEntry& entry = info.tracks[t];
    entry.track = static_cast<uint8_t>(t);
    if (!metadata) continue;
    if (t < metadata->titles.size()) entry.title = DecodeText(metadata->titles[t]);
    if (t < metadata->authors.size()) entry.author = DecodeText(metadata->authors[t]);
    if (t < metadata->times.size() && metadata->times[t] >= 0) entry.timeMs = metadata->times[t];
    if (t < metadata->fades.size() && metadata->fades[t] >= 0) entry.fadeMs = metadata->fades[t];
  }
  if (!metadata) return;
  // Marked before the playlist is built, because the playlist takes copies of the track entries,
  // and copies made earlier would lack the flag.
  for (const uint8_t track : metadata->soundEffects) {
    if (track < info.tracks.size()) info.tracks[track].soundEffect = true;
  }
  if (metadata->playlist) {
    // Order and repeats are kept, and tracks past the song count are dropped: with 3 songs, the
    // bytes 2 0 7 2 add tracks 2, 0 and 2.
    for (const uint8_t track : *metadata->playlist) {
      if (track < info.tracks.size()) info.playlist.push_back(info.tracks[track]);
    }
  }
  if (metadata->text) info.text = DecodeText(*metadata->text);
  if (!metadata->regions.empty()) info.regions = metadata->regions[0];
  if (metadata->regions.size() > 1) info.preferredRegion = metadata->regions[1];
}

}  // namespace brimtone
