// The PCM bytes of the first 301 frames (5 s) of every demo track and of the
// shared test files, the engine's mix without the output filter, hashed and
// compared with values pinned from a known-good build. Speed work must leave every byte as it was;
// a changed hash means the audio changed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace brimtone {
namespace {

constexpr int kFrames = 301;

struct Render {
  int status = -1;
  uint64_t hash = 0;
  uint64_t bytes = 0;
};

// FNV-1a, 64 bits.
struct Fnv1a {
  uint64_t value = 0xcbf29ce484222325ull;
  void Add(const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 0x100000001b3ull;
  }
};

// Runs brimtone-render on one track (counting from 1) with the audio on a pipe.
Render RenderTrack(const std::string& file, int track) {
  Render render;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return render;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<std::string> args = {BRIMTONE_RENDER_TOOL,
                                     file,
                                     "-t",
                                     std::to_string(track),
                                     "--frames",
                                     std::to_string(kFrames),
                                     "-o",
                                     "-",
                                     "-q",
                                     "--filter",
                                     "none"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  Fnv1a hash;
  unsigned char chunk[65536];
  for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
    if (got < 0) break;
    hash.Add(chunk, static_cast<size_t>(got));
    render.bytes += static_cast<uint64_t>(got);
  }
  close(pipeEnds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    render.status = WEXITSTATUS(status);
  }
  render.hash = hash.value;
  return render;
}

struct Golden {
  const char* file;
  int track;
  uint64_t hash;
};

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
  return text;
}

void ExpectGolden(const std::string& path, const Golden& golden) {
  SCOPED_TRACE(std::string(golden.file) + " track " + std::to_string(golden.track));
  const Render render = RenderTrack(path, golden.track);
  ASSERT_EQ(render.status, 0);
  EXPECT_GT(render.bytes, 0u);
  EXPECT_EQ(Hex(render.hash), Hex(golden.hash));
}

TEST(GoldenRenderTest, DemoTracksRenderThePinnedBytes) {
  const Golden cases[] = {
      {"demo.nsf", 1, 0x51379a6504e77753ull},      {"demo.nsf", 2, 0xf6a4ce8a529ab718ull},
      {"demo.nsf", 3, 0xb67b4e80dca111d1ull},      {"vrc6_demo.nsf", 1, 0x367f70a1e1006d89ull},
      {"mmc5_demo.nsf", 1, 0xb24e457296f09465ull}, {"n163_demo.nsf", 1, 0x4ff70c1a9ea7a579ull},
      {"vrc7_demo.nsf", 1, 0x4a5422b70fbcc59bull}, {"fds_demo.nsf", 1, 0xb6c9437a67132ad6ull},
      {"s5b_demo.nsf", 1, 0x9ffc988b41328a4bull},
  };
  for (const Golden& golden : cases) {
    const std::string path = test::DemoPath(golden.file);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    ExpectGolden(path, golden);
  }
}

// Files from outside the project: their drivers keep the CPU busy for whole
// frames, sweep every voice and use the expansion chips in ways the demos do not.
TEST(GoldenRenderTest, SharedFilesRenderThePinnedBytes) {
  const Golden cases[] = {
      {"db_apu.nsf", 1, 0xd662e389e23e0997ull},
      {"db_vrc6.nsf", 1, 0x214ca88476c91f1full},
      {"db_mmc5.nsf", 1, 0xc3a045d3adc5f847ull},
      {"db_n163.nsf", 1, 0xcf3a3293c191db23ull},
      {"db_vrc7.nsf", 1, 0x3b6f3377a1c42068ull},
      {"db_fds.nsf", 1, 0xc1a0da5421c7ab44ull},
      {"db_5b.nsf", 1, 0x04e0b528009254b9ull},
      {"dac_square.nsf", 1, 0xc4d63b314d83bedaull},
      {"dac_tnd0.nsf", 1, 0xbbc6b2b4da8d9f76ull},
      {"dac_tnd3.nsf", 1, 0xa39009c96860027bull},
      {"tri_silence.nsf", 1, 0x4b0ee46009574a5full},
      {"test_n163_longwave.nsf", 1, 0x5966f8fe6a87ed9aull},
      {"nsf_init_y.nsf", 1, 0x2f0b13b9aa381e87ull},
      {"bhop_saw_vol_test.nsf", 1, 0x90410a10a002242aull},
      {"pently_music.nsf", 1, 0x806bfa7d26065d3aull},
      {"pently_music.nsf", 3, 0xb644d1f9d2e929c4ull},
      {"pently_demo.nsf", 1, 0xbaa403ab3f4984d4ull},
      {"pently_demo.nsf", 12, 0x0a709be836302e2eull},
  };
  for (const Golden& golden : cases) {
    BRIMTONE_SHARED_NSF_OR_SKIP(path, golden.file);
    ExpectGolden(path, golden);
  }
}

}  // namespace
}  // namespace brimtone
