#pragma once

#include "machine/machine_state.h"

namespace brimtone::render {

// The rate at which Brimtone calls PLAY for a file, and its period in CPU
// cycles: the budget each call has.
struct PlayRate {
  double hertz;
  double periodCycles;
};

PlayRate PlayRateFor(const NsfHeader& header);

}  // namespace brimtone::render
