#include "machine/machine_state.h"

namespace brimtone {

MachineState machine{};

}  // namespace brimtone
