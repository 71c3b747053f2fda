#include "machine/loader.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/fds_memory.h"
#include "machine/host.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "machine/regular_file.h"
#include "machine/rom_image.h"

namespace brimtone {

char nsfPath[kPathBufferBytes];

namespace {

constexpr int64_t kHeaderBytes = sizeof(NsfHeader);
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

// Validates the open file and reads it into the header and the ROM image.
bool ReadNsf(FILE* file) {
  // Sizes are 64-bit: a file beyond 2 GB must be refused, not wrapped to a small one.
  int64_t fileSize = -1;
  if (fseeko(file, 0, SEEK_END) == 0) fileSize = ftello(file);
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
  if (header.version != 1 &&
      CurrentHost().ShowMessage("Warning:\nFile has an invalid version number.  Open anyway?",
                                MessageButtons::YesNoCancel) != MessageAnswer::Yes) {
    return false;
  }
  const uint16_t loadAddress = Le16(header.loadAddress);
  // An FDS file may load into its RAM from $6000 up.
  const uint16_t lowestLoad = header.expansion == kFdsExpansion ? 0x6000 : 0x8000;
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

  const int64_t dataBytes = fileSize - kHeaderBytes;
  if (!ReserveRomImage(RomImageBytes(loadAddress, dataBytes))) {
    ShowOk("Error allocating memory for ROM.\nCould not load NSF");
    return false;
  }
  std::memset(machine.romImage, 0, static_cast<size_t>(machine.romCapacity));
  // What a short read leaves out stays zero.
  std::fread(machine.romImage + (loadAddress & 0x0FFF), 1, static_cast<size_t>(dataBytes), file);
  return true;
}

bool LoadFile() {
  const std::string path(nsfPath, strnlen(nsfPath, sizeof nsfPath));
  if (path.empty()) return false;
  FILE* file = OpenRegularFile(path.c_str(), FileMode::Read);
  if (!file) {
    ShowOk("Error:\nUnable to open file: \n" + path + "\nfor reading");
    return false;
  }
  const bool read = ReadNsf(file);
  std::fclose(file);
  if (!read) return false;

  const NsfHeader& header = machine.header;
  machine.loaded = true;
  CurrentHost().SetControlText(control::kCurrentFile, path);
  machine.currentTrack = static_cast<uint8_t>(header.startingSong - 1);
  CurrentHost().SetControlText(control::kTrackDisplay, std::to_string(header.startingSong) + " / " +
                                                           std::to_string(header.totalSongs));
  InstallPageHandlers(header.expansion);
  WriteDriverStub(Le16(header.initAddress), Le16(header.playAddress));
  return true;
}

}  // namespace

void LoadNsf() {
  CurrentHost().StopPlayback();
  if (LoadFile()) return;
  CurrentHost().SetControlText(control::kCurrentFile, "");
  CurrentHost().SetControlText(control::kTrackDisplay, "-- / --");
  machine.loaded = false;
}

}  // namespace brimtone
