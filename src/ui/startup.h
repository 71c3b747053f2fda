#pragma once

namespace brimtone {

// The program: starts the toolkit, runs the main dialog until the user
// leaves it and returns the exit code, 0 on every path.
int RunBrimtone(int argc, char** argv);

}  // namespace brimtone
