#pragma once

#include <sys/resource.h>

#include <csignal>

namespace brimtone::test {

// Writes past `bytes` into any file fail with EFBIG while this lives, as
// writes to a full disk fail: an injected write failure that needs no
// special file system. SIGXFSZ, which would end the process, is ignored
// meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    active_ = getrlimit(RLIMIT_FSIZE, &previous_) == 0;
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    active_ = active_ && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    if (active_) setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = SIG_DFL;
  bool active_ = false;
};

}  // namespace brimtone::test
