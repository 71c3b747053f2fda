#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace brimtone::test {

inline const std::string kTool = "brimtone-render: ";

// The demo's first song, or the test fails when it is missing.
inline std::string Demo() {
  const std::string path = DemoPath("demo.nsf");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return path;
}

inline int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The samples of a sound file as little-endian bytes, and its format.
inline std::string SoundFileBytes(const std::string& path, SF_INFO& info) {
  info = SF_INFO{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return "unreadable";
  std::vector<short> samples(static_cast<size_t>(info.frames));
  sf_read_short(file, samples.data(), info.frames);
  sf_close(file);
  std::string bytes;
  for (const short s : samples) {
    bytes += static_cast<char>(s & 0xFF);
    bytes += static_cast<char>((s >> 8) & 0xFF);
  }
  return bytes;
}

inline std::string SoundFileBytes(const std::string& path) {
  SF_INFO info;
  return SoundFileBytes(path, info);
}

// brimtone-render tests in a fresh folder of their own.
class RenderCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace brimtone::test
