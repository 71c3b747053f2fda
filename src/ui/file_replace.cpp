#include "ui/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace brimtone {
namespace {

std::string ResolvedTarget(const std::string& path) {
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
  char resolved[PATH_MAX];
  // A dangling link is replaced by the file itself.
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A name of our own beside the target; a stale one left by a crash is skipped.
int CreateBeside(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string target = ResolvedTarget(path);
  std::string name;
  const int fd = CreateBeside(target, name);
  if (fd < 0) return false;
  struct stat old {};
  bool ok = true;
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ok = fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(name.c_str(), target.c_str()) == 0;
  if (!ok) unlink(name.c_str());
  return ok;
}

}  // namespace brimtone
