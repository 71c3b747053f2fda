#pragma once

namespace brimtone {

// The program: reads the command line, starts the toolkit, runs the main
// dialog until the user leaves it and returns the exit code. --help and
// --version print and return 0 and a wrong command line prints the usage and
// returns 1, all without a window; with no display to open it says so and
// returns 1; every other path returns 0.
int RunBrimtone(int argc, char** argv);

}  // namespace brimtone
