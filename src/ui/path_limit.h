#pragma once

#include <string>

#include "machine/loader.h"

namespace brimtone {

// The longest path the 260-byte path buffers and settings fields can hold
// with their terminating zero.
constexpr std::size_t kMaxPathBytes = kPathCapacity - 1;

inline bool PathFits(const std::string& path) { return path.size() <= kMaxPathBytes; }

// A longer path is refused rather than cut: a cut path names another file.
std::string PathTooLongMessage(const std::string& path);

}  // namespace brimtone
