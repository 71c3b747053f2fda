#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brimtone {

// Path of the NSF file to load: set by the file chooser or the settings file.
constexpr int kPathCapacity = 260;
// The path buffers are one byte longer than a settings file's path field, so
// that a field of 260 bytes without a zero still reads as a whole path.
constexpr int kPathBufferBytes = kPathCapacity + 1;
extern char nsfPath[kPathBufferBytes];

// The longest path the 260-byte path buffers and settings fields can hold
// with their terminating zero. A longer one is refused rather than cut: a cut
// path names another file.
constexpr std::size_t kMaxPathBytes = kPathCapacity - 1;
inline bool PathFits(const std::string& path) { return path.size() <= kMaxPathBytes; }

// The ten bytes of 6502 code at $5000 that call INIT and PLAY.
constexpr uint16_t kDriverStubAddress = 0x5000;
constexpr int kDriverStubSize = 10;

// Loads the file named by nsfPath into the machine, reporting failures
// through the host. On any failure nothing is loaded.
void LoadNsf();

}  // namespace brimtone
