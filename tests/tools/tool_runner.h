#pragma once

#include <string>
#include <vector>

namespace brimtone::test {

struct ToolRun {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

struct ToolRunOptions {
  std::string cwd;         // working directory; empty: the test's own
  std::string stdoutPath;  // where standard output goes; empty: captured
};

// Runs brimtone-render with the arguments and waits for it.
ToolRun RunRender(const std::vector<std::string>& args, const ToolRunOptions& options = {});

// Runs it with standard error on a terminal and returns what the terminal
// showed.
std::string RunRenderOnTerminal(const std::vector<std::string>& args);

}  // namespace brimtone::test
