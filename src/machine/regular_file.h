#pragma once

#include <cstdio>

namespace brimtone {

enum class FileMode {
  Read,       // "rb"
  Overwrite,  // "wb": created, emptied
  Append,     // "a+b": created, written at the end
};

// Opens path as a binary stream only when it is (or, for writing, becomes) a
// regular file; nullptr otherwise. A FIFO, a device or a folder is refused
// without blocking and without being truncated: the open cannot wait for a
// FIFO's other end, and what was opened is checked before anything is read,
// emptied or written.
std::FILE* OpenRegularFile(const char* path, FileMode mode);

}  // namespace brimtone
