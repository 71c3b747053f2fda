#pragma once

#include <cstdint>
#include <optional>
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
  // Writes past this many bytes into any file fail, as on a full disk; 0: no limit.
  uint64_t fileSizeLimit = 0;
};

// Runs brimtone-render with the arguments and waits for it.
ToolRun RunRender(const std::vector<std::string>& args, const ToolRunOptions& options = {});

// Starts brimtone-render without waiting for it; its standard output and
// error are discarded. Returns the process id, or -1.
int StartRender(const std::vector<std::string>& args);

// Runs it with standard output into a pipe whose reader goes away after
// reading `bytes` bytes.
ToolRun RunRenderIntoClosedPipe(const std::vector<std::string>& args, size_t bytes);

// The bytes the player queues for `frames` frames of the file, from a fresh
// process; track counts from 0, -1 keeps the file's starting track. A log
// path traces calls from..to into it.
std::string PlayerBytes(const std::string& file, int track, int frames,
                        const std::string& logPath = "", uint32_t from = 0, uint32_t to = 0,
                        bool overwrite = true);

// Signed 16-bit little-endian samples.
std::vector<int16_t> PcmSamples(const std::string& bytes);

// Runs it with standard error on a terminal and returns what the terminal
// showed; none when no terminal can be opened. The terminal is `columns`
// wide (0: of no known width), and COLUMNS holds `columnsVariable` (empty:
// unset).
std::optional<std::string> RunRenderOnTerminal(const std::vector<std::string>& args,
                                               unsigned short columns = 80,
                                               const std::string& columnsVariable = "");

}  // namespace brimtone::test
