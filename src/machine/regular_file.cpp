#include "machine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimtone {

std::FILE* OpenRegularFile(const char* path, FileMode mode) {
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const char* streamMode = "rb";
  switch (mode) {
    case FileMode::Read:
      flags |= O_RDONLY;
      break;
    case FileMode::Overwrite:
      flags |= O_WRONLY | O_CREAT;  // emptied below, once it is known to be a file
      streamMode = "wb";
      break;
    case FileMode::Append:
      flags |= O_RDWR | O_CREAT | O_APPEND;
      streamMode = "a+b";
      break;
  }
  const int fd = open(path, flags, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Non-blocking only served the open; the stream then behaves as one from
  // fopen.
  const bool ready = regular && fcntl(fd, F_SETFL, flags & O_APPEND) == 0 &&
                     (mode != FileMode::Overwrite || ftruncate(fd, 0) == 0);
  std::FILE* file = ready ? fdopen(fd, streamMode) : nullptr;
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace brimtone
