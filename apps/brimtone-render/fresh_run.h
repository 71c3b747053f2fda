#pragma once

#include <cstddef>
#include <functional>

namespace brimtone::render {

// Runs body in a child process, which starts from the state the loaded
// file left: the engine and machine keep settings from one run to the
// next, and each run must go as if it were the process's only one. The
// child's body fills size bytes at payload, which are passed back; they
// stay as they were when the child could not pass them. Returns the
// child's exit status (128 + the signal that ended it).
int RunFresh(const std::function<int()>& body, void* payload, size_t size);

}  // namespace brimtone::render
