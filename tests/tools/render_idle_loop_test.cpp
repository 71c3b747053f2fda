// The player's idle loop, which the untraced CPU skips to the next
// interrupt: the sound is that of a run traced throughout, which executes
// every JMP of the loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

// NSF2 with non-returning INIT whose INIT returns all the same, so that the
// CPU idles in the player's loop between the NMIs that call PLAY; PLAY steps
// a square's period down each call. Flags $30 add IRQs, which stop the runs
// at each IRQ source's events.
std::string IdlingFile(const std::string& dir, uint8_t flags) {
  const test::NsfImage image = test::IdlingNsf2();
  const std::vector<uint8_t> raw = image.Bytes();
  std::string bytes(raw.begin(), raw.end());
  bytes[0x7C] = static_cast<char>(flags);
  const std::string path = dir + "/idle" + std::to_string(flags) + ".nsf";
  test::WriteFileBytes(path, bytes);
  return path;
}

TEST(RenderIdleLoopTest, SoundIsThatOfTheTracedLoop) {
  const std::string dir = test::MakeTempDir();
  ASSERT_FALSE(dir.empty());
  for (const uint8_t flags : {uint8_t{0x20}, uint8_t{0x30}}) {
    SCOPED_TRACE(static_cast<int>(flags));
    const std::string file = IdlingFile(dir, flags);
    const std::string untraced = test::PlayerBytes(file, -1, 30);
    const std::string traced = test::PlayerBytes(file, -1, 30, dir + "/trace.log", 0, 1000);
    EXPECT_GT(untraced.size(), 30u * 1400u);
    EXPECT_NE(test::ReadFileBytes(dir + "/trace.log").find("500D   4C    JMP   500D"),
              std::string::npos);
    EXPECT_TRUE(untraced == traced) << "the sound differs";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brimtone
