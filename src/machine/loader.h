#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brimtone {

// The longest path the system opens (its PATH_MAX less the terminating
// zero). The path buffers hold any such path, so that loading and tracing
// take every path the system does; only the settings file's 260-byte fields
// are narrower, and a path they cannot hold is not saved.
constexpr std::size_t kMaxPathBytes = 4095;
constexpr std::size_t kPathBufferBytes = kMaxPathBytes + 1;
// A longer path is refused rather than cut: a cut path names another file.
inline bool PathFits(const std::string& path) { return path.size() <= kMaxPathBytes; }

// Path of the NSF file to load: set by the file chooser or the settings file.
extern char nsfPath[kPathBufferBytes];

// The ten bytes of 6502 code at $5000 that call INIT and PLAY.
constexpr uint16_t kDriverStubAddress = 0x5000;
constexpr int kDriverStubSize = 10;

// Loads the file named by nsfPath into the machine, reporting failures
// through the host. On any failure nothing is loaded.
void LoadNsf();

}  // namespace brimtone
