#pragma once

#include <string>

namespace brimtone {

// The installed data folder (share/) beside the running program's bin/
// folder, found from the program itself so that any installation prefix
// works; empty when there is none, as in the build tree.
std::string InstalledDataFolder();

// The installed demo NSF files in it; empty when there are none.
std::string DemoFolder();

}  // namespace brimtone
