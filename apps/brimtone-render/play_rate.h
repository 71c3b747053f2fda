#pragma once

#include "machine/machine_state.h"

namespace brimtone::render {

// The rate at which Brimtone calls PLAY for a file, and its period in CPU
// cycles of the file's machine: the budget each call has.
struct PlayRate {
  double hertz;
  double periodCycles;
  bool usual;  // once a frame of the file's region
  bool pal;    // on the PAL machine
};

PlayRate PlayRateFor(const NsfHeader& header);

}  // namespace brimtone::render
