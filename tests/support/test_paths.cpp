/*
 * Joins file names to directories fixed at compile time, and makes temporary directories.
 */
#include "support/test_paths.h"

#include <cstdlib>
#include <filesystem>

namespace brimtone::test {

std::string FixturePath(const std::string& name) {
  return std::string(BRIMTONE_FIXTURE_DIR) + "/" + name;
}

std::string DemoPath(const std::string& name) {
  return std::string(BRIMTONE_DEMO_DIR) + "/" + name;
}

std::string BenchLoadPath(const std::string& name) {
  return std::string(BRIMTONE_BENCH_NSF_DIR) + "/" + name;
}

std::string SharedNsfPath(const std::string& name) {
  const std::string path = std::string(BRIMTONE_SHARED_NSF_DIR) + "/" + name;
  // Also empty when the folder exists but this one file does not.
  return std::filesystem::exists(path) ? path : std::string();
}

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brimtone-XXXXXX").string();
  // mkdtemp overwrites the X's in place, hence the writable buffer; on failure it returns null,
  // which becomes an empty string.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

}  // namespace brimtone::test
