#pragma once

#include <cstdint>

namespace brimtone {

// Path of the NSF file to load: set by the file chooser or the settings file.
constexpr int kPathCapacity = 260;
extern char nsfPath[kPathCapacity];

// The ten bytes of 6502 code at $5000 that call INIT and PLAY.
constexpr uint16_t kDriverStubAddress = 0x5000;
constexpr int kDriverStubSize = 10;

// Loads the file named by nsfPath into the machine, reporting failures
// through the host. On any failure nothing is loaded.
void LoadNsf();

}  // namespace brimtone
