#pragma once

#include <cstdio>
#include <string>

namespace brimtone::render {

// Says what failed on standard error, as one line, and gives the status.
inline int Fail(int status, const std::string& text) {
  std::fprintf(stderr, "brimtone-render: %s\n", text.c_str());
  return status;
}

// The line for a log that could not be opened or written.
inline std::string LogFailure(const char* message, const std::string& path,
                              const std::string& why) {
  return std::string(message) + ": " + path + " (" + why + ")";
}

}  // namespace brimtone::render
