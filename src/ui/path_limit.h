#pragma once

#include <string>

#include "machine/loader.h"

namespace brimtone {

// A longer path is refused rather than cut: a cut path names another file.
std::string PathTooLongMessage(const std::string& path);

}  // namespace brimtone
