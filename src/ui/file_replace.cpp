/*
 * Runs create, write, finish and commit in order; the first failure skips the rest, and its
 * message is dropped.
 */
#include "ui/file_replace.h"

#include "machine/output_file.h"

namespace brimtone {

bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  OutputFile file;
  std::string error;
  return file.Create(path, false, error) && file.Write(bytes.data(), bytes.size(), error) &&
         file.Finish(error) && file.Commit(error);
}

}  // namespace brimtone
