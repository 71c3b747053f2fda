/*
 * Runs a function in a forked child and brings its result bytes back through a pipe and its
 * outcome as an exit status. The parent reads the payload first and only then waits for the child,
 * and ChildWait handles signals in both steps.
 */
#include "fresh_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "exit_status.h"
#include "interruption.h"

namespace brimtone::render {
namespace {

// Reads or waits again after a signal, passing an interruption on to the
// child once, so that it stops and removes what it began.
class ChildWait {
 public:
  explicit ChildWait(pid_t pid) : pid_(pid) {}
  // Must directly follow the failed call, as it reads errno.
  bool Retry() {
    if (errno != EINTR) return false;
    if (Interruption() != 0 && !forwarded_) {
      kill(pid_, Interruption());
      forwarded_ = true;
    }
    return true;
  }

 private:
  pid_t pid_;
  bool forwarded_ = false;
};

}  // namespace

int RunFresh(const std::function<int()>& body, void* payload, size_t size) {
  // Text still buffered would be copied into the child and written twice.
  std::fflush(nullptr);
  int ends[2];
  if (pipe(ends) != 0) return kExitOutput;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    const int status = body();
    // _exit does not flush the stdio buffers.
    std::fflush(nullptr);
    const bool told = write(ends[1], payload, size) == static_cast<ssize_t>(size);
    _exit(told ? status : kExitOutput);
  }
  // While the parent held this end, a child that died without writing would leave read waiting
  // forever.
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return kExitOutput;
  }
  ChildWait wait(pid);
  std::vector<char> got(size);
  ssize_t count;
  do {
    count = read(ends[0], got.data(), size);
  } while (count < 0 && wait.Retry());
  if (count == static_cast<ssize_t>(size)) std::memcpy(payload, got.data(), size);
  close(ends[0]);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && wait.Retry());
  if (waited != pid) return kExitOutput;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kExitOutput;
}

}  // namespace brimtone::render
