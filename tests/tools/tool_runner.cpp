/*
 * Runs the command-line tools as child processes and hands their exit status and output back to
 * the tests. The runners share one pattern: fork, redirect descriptors in the child, then replace
 * it through Exec, while the parent collects output and reaps the child. Setup failures in the
 * child end it with 125 or 126 and a failed exec with 127, so they show up as an ordinary exit
 * status.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "support/test_paths.h"
#include "tools/nsf_image.h"

namespace brimtone::test {
namespace {

// The pointers refer into the strings of args, which must outlive the result and stay unmodified;
// execv needs the closing null.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// Takes args by value so the program name can go in front as argv[0]. Returning from execv means
// it failed; _exit then skips the exit handlers and stdio buffers inherited from the test process.
[[noreturn]] void Exec(const char* program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  std::vector<char*> argv = Argv(args);
  execv(argv[0], argv.data());
  _exit(127);
}

// Both the ignored signal and the limit survive execv, so they also hold in the tool.
void LimitFileSize(uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not the end of the process
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
}

int StatusOf(pid_t pid) {
  int status = 0;
  // The pid check comes first because waitpid(-1) after a failed fork would reap some other child.
  // Death by a signal gives -1 as well.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ToolRun Run(const char* program, const std::vector<std::string>& args,
            const ToolRunOptions& options) {
  const ScratchDir dir;
  // Output goes to files, not pipes, so the child cannot block on a full pipe while the parent
  // only waits.
  const std::string outPath = options.stdoutPath.empty() ? dir.File("stdout") : options.stdoutPath;
  const std::string errPath = dir.File("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    // Comes before the opens, so a relative stdoutPath is resolved against cwd.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (options.fileSizeLimit > 0) LimitFileSize(options.fileSizeLimit);
    Exec(program, args);
  }
  ToolRun run;
  run.status = StatusOf(pid);
  if (options.stdoutPath.empty()) run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(errPath);
  return run;
}

}  // namespace

ToolRun RunRender(const std::vector<std::string>& args, const ToolRunOptions& options) {
  return Run(BRIMTONE_RENDER_TOOL, args, options);
}

int StartRender(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) _exit(126);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    Exec(BRIMTONE_RENDER_TOOL, args);
  }
  return pid;
}

ToolRun RunRenderIntoClosedPipe(const std::vector<std::string>& args, size_t bytes) {
  const ScratchDir dir;
  const std::string errPath = dir.File("stderr");
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0) _exit(126);
    dup2(channel[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // A read end left open in the child would keep the pipe alive, and its writes would not fail
    // once the parent stops reading.
    close(channel[0]);
    close(channel[1]);
    Exec(BRIMTONE_RENDER_TOOL, args);
  }
  // Otherwise the parent's own write end would keep read from ever reporting the end of output.
  close(channel[1]);
  ToolRun run;
  char chunk[4096];
  while (run.out.size() < bytes) {
    // With bytes = 5000 the reads ask for at most 4096, then 904, so no more than the requested
    // count is consumed.
    const ssize_t n = read(channel[0], chunk, std::min(sizeof chunk, bytes - run.out.size()));
    if (n <= 0) break;
    run.out.append(chunk, static_cast<size_t>(n));
  }
  // Must precede the wait: a child blocked on the full pipe is released only when the reader goes
  // away.
  close(channel[0]);
  run.status = StatusOf(pid);
  run.err = ReadFileBytes(errPath);
  return run;
}

std::string PlayerBytes(const std::string& file, int track, int frames, const std::string& logPath,
                        uint32_t from, uint32_t to, bool overwrite) {
  std::vector<std::string> args = {file, std::to_string(track), std::to_string(frames)};
  if (!logPath.empty()) {
    args.insert(args.end(),
                {logPath, std::to_string(from), std::to_string(to), overwrite ? "1" : "0"});
  }
  const ToolRun run = Run(BRIMTONE_FRAME_DUMP, args, {});
  // A failed reference yields text instead of an empty string, which could equal the empty output
  // of a failed render.
  return run.status == 0 ? run.out : "reference failed with status " + std::to_string(run.status);
}

std::vector<int16_t> PcmSamples(const std::string& bytes) {
  std::vector<int16_t> samples;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Going through uint8_t prevents sign extension: bytes FE FF combine to 0xFFFE, which is -2.
    // An odd last byte is dropped.
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return samples;
}

std::optional<std::string> RunRenderOnTerminal(const std::vector<std::string>& args,
                                               unsigned short columns,
                                               const std::string& columnsVariable) {
  int terminal = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    if (columnsVariable.empty()) {
      // Keeps the COLUMNS of the test's own environment from reaching the tool.
      unsetenv("COLUMNS");
    } else {
      setenv("COLUMNS", columnsVariable.c_str(), 1);
    }
    Exec(BRIMTONE_RENDER_TOOL, args);
  }
  if (pid < 0) return std::nullopt;
  std::string shown;
  char chunk[4096];
  for (;;) {
    // Drained before waitpid, since a full terminal buffer would block the tool. On Linux the end
    // arrives as an error, not as 0.
    const ssize_t n = read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;  // the tool has gone and closed the terminal
    shown.append(chunk, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  return shown;
}

}  // namespace brimtone::test
