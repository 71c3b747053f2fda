#include "interruption.h"

#include <unistd.h>

#include <csignal>

namespace brimtone::render {
namespace {

volatile std::sig_atomic_t interruption = 0;

void Record(int signal) { interruption = signal; }

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a slow reader returns, and the render
  // stops.
  action.sa_flags = 0;
  for (const int signal : kInterruptions) {
    struct sigaction previous {};
    // A signal ignored on entry (a job started in the background) stays so.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int Interruption() { return interruption; }

void EndByInterruption() {
  const int signal = interruption;
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  _exit(128 + signal);
}

}  // namespace brimtone::render
