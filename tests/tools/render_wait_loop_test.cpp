// A program's own loops that wait for its IRQs, which the untraced CPU
// counts through: the sound is that of a run traced throughout, which
// executes every pass.
#include <gtest/gtest.h>

#include <string>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

TEST(RenderWaitLoopTest, SoundIsThatOfTheTracedLoops) {
  const test::ScratchDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string file = test::FixturePath("wait_loop.nsf");
  // The tracks of wait_loop.s: a loop of RAM reads, an indexed ROM read, a
  // sound register store, a status read, a JMP to itself, a RAM count.
  for (int track = 0; track < 6; ++track) {
    SCOPED_TRACE(track);
    const std::string untraced = test::PlayerBytes(file, track, 8);
    const std::string traced = test::PlayerBytes(file, track, 8, dir.File("trace.log"), 0, 1000);
    EXPECT_GT(untraced.size(), 8u * 1400u);
    EXPECT_NE(test::ReadFileBytes(dir.File("trace.log")).find("IRQ  (FFFE)"), std::string::npos);
    EXPECT_TRUE(untraced == traced) << "the sound differs";
  }
}

}  // namespace
}  // namespace brimtone
