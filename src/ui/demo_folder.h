#pragma once

#include <string>

namespace brimtone {

// The installed demo NSF files, found beside the running program so that any
// installation prefix works; empty when there is no such folder, as in the
// build tree.
std::string DemoFolder();

}  // namespace brimtone
