#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace brimtone::test {

// Where the assembled fixtures, demos and the shared NSF files lie.
std::string FixturePath(const std::string& name);  // e.g. "cpu_smoke.nsf"
std::string DemoPath(const std::string& name);
// The render benchmark's own loads (bench/nsf).
std::string BenchLoadPath(const std::string& name);
// The shared file's path, or "" when the shared folder is absent.
std::string SharedNsfPath(const std::string& name);
// A fresh, empty directory under the system's temporary folder.
std::string MakeTempDir();
// Creates folders under base, named in three-byte UTF-8 letters, down to a
// folder whose path is exactly `bytes` long, and returns that path.
std::string MakeDeepFolder(const std::string& base, std::size_t bytes);

// A fresh temporary directory, removed with everything in it at scope end.
struct ScratchDir {
  ScratchDir() = default;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  const std::string path = MakeTempDir();
};

}  // namespace brimtone::test

// Skips the current test when a shared NSF file is not available.
#define BRIMTONE_SHARED_NSF_OR_SKIP(var, name)                   \
  const std::string var = ::brimtone::test::SharedNsfPath(name); \
  if (var.empty()) GTEST_SKIP() << "shared NSF folder absent: " << name
