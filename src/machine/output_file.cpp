/*
 * Builds the new file under a temporary name and swaps it in with a rename. The order is Create,
 * any writes, Finish, then Commit; the destination is untouched until Commit. The temporary sits
 * in the destination's own folder because rename cannot cross file systems. If any step fails, the
 * destructor closes what is still open and removes the temporary.
 */
#include "machine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace brimtone {
namespace {

namespace fs = std::filesystem;

// Must be called before any other system call, which could overwrite errno.
std::string SystemError() { return std::strerror(errno); }

// A link is written through, as opening it would: the rename then replaces
// the file it names, not the link.
std::string FollowLinks(std::string path) {
  // The limit ends the walk when links form a circle.
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    fs::path target = fs::read_symlink(path, error);
    if (error) break;
    // A relative link counts from the link's own folder: /a/log pointing to b/log names /a/b/log.
    if (target.is_relative()) target = fs::path(path).parent_path() / target;
    path = target.string();
  }
  return path;
}

// A hidden name beside the target that no other run picks. It is no longer
// than the target's own name (or 8 bytes), so that a log path that fits the
// core's path buffers still fits once it stands for the log.
std::string TemporaryName(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr size_t kRandomLetters = 6;
  std::string suffix;
  for (size_t i = 0; i < kRandomLetters; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  const std::string name = target.filename().string();
  const size_t length = std::max<size_t>(name.size(), 8);
  // A 12-byte name such as tracelog.txt keeps "trac" and becomes a dot, "trac", a dot and six
  // random characters, again 12 bytes. A name of 8 bytes or fewer keeps nothing and gets the
  // 8-byte form ending in a tilde.
  const std::string kept = name.substr(0, length - kRandomLetters - 2);
  const std::string hidden = kept.empty() ? "." + suffix + "~" : "." + kept + "." + suffix;
  return (target.parent_path() / hidden).string();
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    // A signal may interrupt the call before anything is written, so it is repeated; a partial
    // write just moves on to the remaining bytes.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  // After a commit the temporary name no longer belongs to this object, so it is left alone.
  if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
}

bool OutputFile::Create(const std::string& destination, bool keepContent, std::string& error) {
  target_ = FollowLinks(destination);
  struct stat existing {};
  const bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    error = "not a regular file";
    return false;
  }
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string name = TemporaryName(target_);
    // O_EXCL makes open fail when the name is taken, so another file is never overwritten; only
    // that failure earns a new name, and any other ends the loop at once.
    fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) {
    error = SystemError();
    return false;
  }
  // A file that is replaced keeps its permissions.
  if (exists) fchmod(fd_, existing.st_mode & 07777);
  return !(exists && keepContent) || CopyFrom(target_, error);
}

bool OutputFile::CopyFrom(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps the open from hanging should the path have become a pipe since Create checked
  // it.
  const int source = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (source < 0) {
    error = SystemError();
    return false;
  }
  char chunk[65536];
  bool copied = true;
  for (;;) {
    const ssize_t got = read(source, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero bytes means the end of the source and success; a negative count is a read error.
      copied = got == 0;
      break;
    }
    if (!WriteAll(fd_, chunk, static_cast<size_t>(got))) {
      copied = false;
      break;
    }
  }
  // The reason is taken before close, which could change errno.
  if (!copied) error = SystemError();
  close(source);
  return copied;
}

bool OutputFile::Write(const void* bytes, size_t count, std::string& error) {
  if (WriteAll(fd_, static_cast<const char*>(bytes), count)) return true;
  error = SystemError();
  return false;
}

bool OutputFile::Finish(std::string& error) {
  const int fd = fd_;
  // Cleared first, so that the destructor cannot close the same descriptor a second time.
  fd_ = -1;
  const bool synced = fsync(fd) == 0;
  if (!synced) error = SystemError();
  // The file is closed even when fsync failed, and the earlier reason is then kept in error.
  if (close(fd) != 0 && synced) {
    error = SystemError();
    return false;
  }
  return synced;
}

bool OutputFile::Commit(std::string& error) {
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = SystemError();
    return false;
  }
  // Set only after the rename succeeded; otherwise the destructor still removes the temporary.
  committed_ = true;
  return true;
}

}  // namespace brimtone
