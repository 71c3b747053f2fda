/*
 * Joins file names to directories that macros fix at compile time, and creates temporary folders
 * on disk. Only the shared lookup checks that its file exists; the other joined paths come back
 * unchecked.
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
  return std::filesystem::exists(path) ? path : std::string();
}

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brimtone-XXXXXX").string();
  // mkdtemp overwrites the six X's in pattern itself, so the buffer must be writable; null on
  // failure becomes an empty path.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

std::string MakeDeepFolder(const std::string& base, std::size_t bytes) {
  // Names stay well below the 255-byte limit of one name.
  constexpr std::size_t kNameBytes = 240;
  std::string path = base;
  while (path.size() < bytes) {
    const std::size_t room = bytes - path.size() - 1;
    // With room 241, a 240-byte name would leave space for just the next slash, so it shrinks to
    // 238: 79 letters and one n, then a two-byte name.
    std::size_t name = room < kNameBytes ? room : kNameBytes;
    // Leave at least two bytes for the last name rather than one.
    if (room > name && room - name < 2) name -= 2;
    std::string folder;
    while (folder.size() + 3 <= name) folder += "\xE9\x9F\xB3";  // a three-byte letter
    folder.append(name - folder.size(), 'n');
    path += "/" + folder;
    std::filesystem::create_directory(path);
  }
  return path;
}

}  // namespace brimtone::test
