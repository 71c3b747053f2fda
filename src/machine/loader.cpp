#include "machine/loader.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "machine/fds_memory.h"
#include "machine/file_info.h"
#include "machine/host.h"
#include "machine/interrupt_sources.h"
#include "machine/interrupt_stub.h"
#include "machine/m3u_playlist.h"
#include "machine/machine_state.h"
#include "machine/nsfe_chunks.h"
#include "machine/page_handlers.h"
#include "machine/regular_file.h"
#include "machine/rom_image.h"
#include "sound/vrc7/vrc7.h"

namespace brimtone {

char nsfPath[kPathBufferBytes];

namespace {

constexpr int64_t kHeaderBytes = sizeof(NsfHeader);
// Metadata beyond this is not read: no real file comes near it.
constexpr int64_t kMaxMetadataBytes = 16 << 20;
static_assert(sizeof(off_t) >= 8, "file sizes past 2 GB need a 64-bit off_t");

void ShowOk(const std::string& text) { CurrentHost().ShowMessage(text, MessageButtons::Ok); }

// JSR INIT; HLT; JSR PLAY; JMP $5003. INIT returns onto the HLT, and every
// later resume at $5004 calls PLAY and comes back to the same HLT.
void WriteDriverStub(uint16_t init, uint16_t play) {
  const uint8_t stub[kDriverStubSize] = {0x20,
                                         static_cast<uint8_t>(init),
                                         static_cast<uint8_t>(init >> 8),
                                         0xF2,
                                         0x20,
                                         static_cast<uint8_t>(play),
                                         static_cast<uint8_t>(play >> 8),
                                         0x4C,
                                         0x03,
                                         0x50};
  std::memcpy(machine.page5 + (kDriverStubAddress & 0x0FFF), stub, sizeof stub);
}

// What the NSF loader checks of a header, with its messages; an NSFe's
// synthesized header gets the same.
bool CheckHeader(NsfHeader& header) {
  machine.storedHeader = header;
  const uint16_t loadAddress = Le16(header.loadAddress);
  // An FDS file may load into its RAM from $6000 up.
  const uint16_t lowestLoad = (header.expansion & kFdsExpansion) ? 0x6000 : 0x8000;
  if (loadAddress < lowestLoad) {
    ShowOk("Error:\nLoad address is below $8000.\nBrimtone does not support this type of NSF.");
    return false;
  }
  if (header.totalSongs == 0) {
    ShowOk("Warning:\nNSF has a total of zero tracks!\nBrimtone will assume 255 tracks.");
    header.totalSongs = 255;
  }
  if (header.startingSong == 0) {
    ShowOk("Warning:\nNSF starts on track zero.\nBrimtone will assume to start on track 1.");
    header.startingSong = 1;
  }
  return true;
}

bool ReserveImage(uint16_t loadAddress, int64_t dataBytes) {
  if (!ReserveRomImage(RomImageBytes(loadAddress, dataBytes))) {
    ShowOk("Error allocating memory for ROM.\nCould not load NSF");
    return false;
  }
  std::memset(machine.romImage, 0, static_cast<size_t>(machine.romCapacity));
  return true;
}

// Reads [offset, offset + bytes) of the file; false when it cannot be had.
bool ReadBytes(FILE* file, int64_t offset, int64_t bytes, std::vector<uint8_t>& out) {
  try {
    out.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return fseeko(file, offset, SEEK_SET) == 0 &&
         std::fread(out.data(), 1, out.size(), file) == out.size();
}

void Refuse(const std::string& why) { ShowOk("Error:\nNSFe file cannot be loaded:\n" + why + "."); }

void ApplyChunkExtras(const NsfeContent& content) {
  SetVrc7Instruments(content.vrc7Patches ? content.vrc7Patches->data() : nullptr);
  fileInfo.customVrc7Patches = content.vrc7Patches.has_value();
}

bool ReadNsfe(FILE* file, int64_t fileSize) {
  std::vector<uint8_t> bytes;
  if (fileSize > kMaxRomImageBytes + kMaxMetadataBytes || !ReadBytes(file, 0, fileSize, bytes)) {
    ShowOk("Error allocating memory for ROM.\nCould not load NSF");
    return false;
  }
  NsfeContent content;
  if (const std::string why =
          ReadChunks(bytes.data() + 4, bytes.size() - 4, ChunkSource::NsfeFile, content);
      !why.empty()) {
    Refuse(why);
    return false;
  }
  NsfHeader& header = machine.header;
  header = content.header;
  // The header's texts as far as they fit, for whatever reads the header.
  char* const fields[] = {header.songName, header.artist, header.rightsHolder};
  for (size_t i = 0; i < 3 && i < content.metadata.auth.size(); ++i) {
    std::snprintf(fields[i], sizeof header.songName, "%s", content.metadata.auth[i].c_str());
  }
  if (content.nsf2Flags) {
    header.version = 2;
    header.reserved[0] = *content.nsf2Flags;
  }
  if (!CheckHeader(header)) return false;
  const uint16_t loadAddress = Le16(header.loadAddress);
  if (!ReserveImage(loadAddress, static_cast<int64_t>(content.dataBytes))) return false;
  std::memcpy(machine.romImage + (loadAddress & 0x0FFF), content.data, content.dataBytes);
  fileInfo.format = FileInfo::Format::Nsfe;
  FillFileInfo(header, &content.metadata, fileInfo);
  ApplyChunkExtras(content);
  return true;
}

// The program's length in bytes and the metadata after it, from the data
// length at $7D-$7F. A version-1 file may hold junk there, so its program
// runs to the end of the file unless the bytes after the length read as
// chunks; a version-2 file's length holds, and flag bit 7 makes metadata
// that cannot be read refuse the file.
bool ReadSuffix(FILE* file, int64_t fileSize, int64_t& programBytes, NsfeContent& suffix,
                bool& haveSuffix) {
  const NsfHeader& header = machine.header;
  const int64_t rest = fileSize - kHeaderBytes;
  programBytes = rest;
  haveSuffix = false;
  if (header.version != 1 && header.version != 2) return true;
  const int64_t length =
      header.reserved[1] | (header.reserved[2] << 8) | (header.reserved[3] << 16);
  if (length == 0) return true;
  const bool needed = (Nsf2Flags(header) & 0x80) != 0;
  std::string why;
  std::vector<uint8_t> bytes;
  if (length > rest) {
    why = "the data length runs past the end of the file";
  } else if (rest - length > kMaxMetadataBytes ||
             !ReadBytes(file, kHeaderBytes + length, rest - length, bytes)) {
    why = "the metadata cannot be read";
  } else {
    why = ReadChunks(bytes.data(), bytes.size(), ChunkSource::NsfSuffix, suffix);
  }
  if (why.empty()) {
    programBytes = length;
    haveSuffix = !bytes.empty();
    return true;
  }
  if (needed) {
    ShowOk("Error:\nNSF2 file's metadata, which it needs for playback, cannot be read:\n" + why +
           ".");
    return false;
  }
  // A version-2 file's program still ends at its length.
  if (header.version == 2 && length <= rest) programBytes = length;
  suffix = NsfeContent{};
  return true;
}

// Validates the open file and reads it into the header and the ROM image.
bool ReadNsf(FILE* file) {
  // Sizes are 64-bit: a file beyond 2 GB must be refused, not wrapped to a small one.
  int64_t fileSize = -1;
  if (fseeko(file, 0, SEEK_END) == 0) fileSize = ftello(file);
  fseeko(file, 0, SEEK_SET);
  char magic[4] = {};
  if (fileSize >= 4 && std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "NSFE", 4) == 0) {
    return ReadNsfe(file, fileSize);
  }
  fseeko(file, 0, SEEK_SET);
  if (fileSize <= kHeaderBytes) {
    ShowOk("Error:\nFile is not long enough.");
    return false;
  }

  // A short read must not leave the previous file's header in place to pass
  // the checks.
  NsfHeader& header = machine.header;
  std::memset(&header, 0, sizeof header);
  std::fread(&header, 1, sizeof header, file);
  if (std::memcmp(header.magic, "NESM", 4) != 0 || header.magicEnd != 0x1A) {
    ShowOk("Error:\nFile has invalid header or is not a valid NSF file");
    return false;
  }
  if (header.version != 1 && header.version != 2 &&
      CurrentHost().ShowMessage("Warning:\nFile has an invalid version number.  Open anyway?",
                                MessageButtons::YesNoCancel) != MessageAnswer::Yes) {
    return false;
  }
  if (!CheckHeader(header)) return false;
  int64_t dataBytes = 0;
  NsfeContent suffix;
  bool haveSuffix = false;
  if (!ReadSuffix(file, fileSize, dataBytes, suffix, haveSuffix)) return false;

  const uint16_t loadAddress = Le16(header.loadAddress);
  if (!ReserveImage(loadAddress, dataBytes)) return false;
  // What a short read leaves out stays zero.
  fseeko(file, kHeaderBytes, SEEK_SET);
  std::fread(machine.romImage + (loadAddress & 0x0FFF), 1, static_cast<size_t>(dataBytes), file);
  fileInfo.format = FileInfo::Format::Nsf;
  fileInfo.metadata = haveSuffix;
  FillFileInfo(header, haveSuffix ? &suffix.metadata : nullptr, fileInfo);
  ApplyChunkExtras(suffix);
  return true;
}

bool ReadFile(const std::string& path) {
  FILE* file = OpenRegularFile(path.c_str(), FileMode::Read);
  if (!file) {
    ShowOk("Error:\nUnable to open file: \n" + path + "\nfor reading");
    return false;
  }
  const bool read = ReadNsf(file);
  std::fclose(file);
  if (read) fileInfo.path = path;
  return read;
}

// The entries of the file the playlist's first entry names, in its order,
// its titles and times over the file's own.
bool ReadPlaylist(const std::string& path) {
  std::vector<M3uEntry> entries;
  std::string error;
  if (!ReadM3uFile(path, entries, error)) {
    ShowOk("Error:\nUnable to read the playlist: \n" + path + "\n" + error);
    return false;
  }
  if (entries.empty()) {
    ShowOk("Error:\nThe playlist names no NSF track: \n" + path);
    return false;
  }
  // Each entry's file, found once.
  std::vector<std::string> named;
  std::vector<std::string> files;
  for (const M3uEntry& entry : entries) {
    named.push_back(ResolvePlaylistFile(path, entry.file));
    if (std::find(files.begin(), files.end(), named.back()) == files.end()) {
      files.push_back(named.back());
    }
  }
  const std::string& file = named.front();
  if (!PathFits(file)) {
    ShowOk("Error:\nThe playlist names a path too long to open: \n" + file);
    return false;
  }
  if (!ReadFile(file)) return false;
  std::vector<TrackEntry> playlist;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (named[i] != file || entries[i].track >= fileInfo.tracks.size()) continue;
    playlist.push_back(WithPlaylistLine(fileInfo.tracks[entries[i].track], LineEntry(entries[i])));
  }
  if (playlist.empty()) {
    ShowOk("Error:\nThe playlist names no track that its file has: \n" + file);
    return false;
  }
  fileInfo.playlist = std::move(playlist);
  fileInfo.playlistFile = path;
  if (files.size() > 1) {
    ShowOk("Note:\nThe playlist names " + std::to_string(files.size()) +
           " files; Brimtone plays the entries of the first: \n" + file);
  }
  return true;
}

bool LoadFile() {
  const std::string path(nsfPath, strnlen(nsfPath, sizeof nsfPath));
  if (path.empty()) return false;
  if (!(IsPlaylistPath(path) ? ReadPlaylist(path) : ReadFile(path))) return false;

  const NsfHeader& header = machine.header;
  machine.loaded = true;
  CurrentHost().SetControlText(control::kCurrentFile, path);
  // A playlist starts at its first entry.
  SelectPosition(fileInfo.playlist.empty() ? header.startingSong - 1 : 0);
  InstallPageHandlers(header.expansion);
  InstallInterruptHandlers(Nsf2Flags(header));
  WriteDriverStub(Le16(header.initAddress), Le16(header.playAddress));
  if (Nsf2Flags(header) & kNsf2NonReturningInit) {
    WriteInterruptStub(Le16(header.initAddress), Le16(header.playAddress));
  }
  return true;
}

}  // namespace

void LoadNsf() {
  CurrentHost().StopPlayback();
  fileInfo = FileInfo{};
  if (LoadFile()) return;
  fileInfo = FileInfo{};
  CurrentHost().SetControlText(control::kCurrentFile, "");
  CurrentHost().SetControlText(control::kTrackDisplay, "-- / --");
  machine.loaded = false;
}

}  // namespace brimtone
