#pragma once

#include <cstddef>
#include <string>

namespace brimtone {

// A file written under a temporary name in its destination's folder and
// renamed over the destination only once it is complete and closed, so that
// the destination holds either what it held before or the whole new file.
// A file that is not committed is removed when the object goes.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for destination. With keepContent it starts
  // as a copy of the destination's present bytes, for appending. The
  // destination, if it exists, must be a regular file. False with the reason
  // in error.
  bool Create(const std::string& destination, bool keepContent, std::string& error);

  // The temporary file, open for reading and writing.
  int fd() const { return fd_; }
  // Writes all of bytes at the file's position; false with the reason in
  // error.
  bool Write(const void* bytes, std::size_t count, std::string& error);
  const std::string& temporaryPath() const { return temporary_; }

  // Writes the file's bytes through to the disk and closes it.
  bool Finish(std::string& error);
  // Renames the finished file over the destination.
  bool Commit(std::string& error);

 private:
  bool CopyFrom(const std::string& path, std::string& error);

  std::string target_;  // the destination, its links followed
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace brimtone
