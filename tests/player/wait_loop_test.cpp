// An NSF2 program that waits for its IRQs in loops of its own, which the
// untraced CPU counts through: what it does, and when, is what a run traced
// throughout does, which executes every instruction of every pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_loop_fixture.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"

namespace brimtone::test {
namespace {

// Each sound register access, by the cycle it came at: the IRQ handler's
// acknowledgement and the period steps show when each IRQ was taken.
struct Access {
  uint16_t address;
  uint32_t cycle;
  bool operator==(const Access&) const = default;
};
std::vector<Access> soundWrites;
std::vector<Access> soundReads;
void RecordWrite(uint16_t address, uint8_t) {
  soundWrites.push_back({address, machine.cycleCount});
}
void RecordRead(uint16_t address) { soundReads.push_back({address, machine.cycleCount}); }

class WaitLoopTest : public FrameLoopTest {
 protected:
  void TearDown() override {
    soundWriteWatch = nullptr;
    soundReadWatch = nullptr;
    traceSettings.traceEnabled = 0;
    FrameLoopTest::TearDown();
  }

  // What three frames of a track leave: the cycle each frame's run ended
  // on, the program's RAM, and the sound register accesses and their cycles. The sound of
  // both is compared by render_wait_loop_test, from fresh processes.
  struct Outcome {
    std::vector<uint32_t> frameEnds;
    std::vector<uint8_t> ram;
    std::vector<Access> writes;
    std::vector<Access> reads;
    int calls = 0;
  };

  Outcome Play(uint8_t track, bool traced) {
    const std::string bytes = ReadFileBytes(FixturePath("wait_loop.nsf"));
    host_.ScriptAnswers({MessageAnswer::Yes});  // the version question, where it is asked
    LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), track);
    if (traced) EnableTrace(0, 1000);
    soundWrites.clear();
    soundReads.clear();
    soundWriteWatch = RecordWrite;
    soundReadWatch = RecordRead;
    FramePlaySetup();
    Outcome outcome;
    for (int frame = 0; frame < 3; ++frame) {
      FrameRun(buffer_, kBufferBytes);
      outcome.frameEnds.push_back(machine.cycleCount);
      FrameEnd();
    }
    FrameCloseTrace();
    traceSettings.traceEnabled = 0;
    outcome.ram.assign(machine.ram, machine.ram + 0x800);
    outcome.writes = soundWrites;
    outcome.reads = soundReads;
    outcome.calls = machine.callCounter;
    return outcome;
  }
};

TEST_F(WaitLoopTest, UntracedPlaysAsTracedWhateverTheLoopHolds) {
  struct Case {
    uint8_t track;
    const char* loop;
  } cases[] = {
      {0, "RAM reads"},     {1, "an indexed ROM read"}, {2, "a sound register store"},
      {3, "a status read"}, {4, "a JMP to itself"},     {5, "a RAM count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    const Outcome untraced = Play(c.track, false);
    const Outcome traced = Play(c.track, true);
    EXPECT_NE(ReadFileBytes(LogPath()).find("IRQ  (FFFE)"), std::string::npos);
    // About 20 IRQs a frame, every fourth a step of the period.
    EXPECT_NEAR(untraced.ram[2], 3 * 29781 / 1500 / 4, 1) << "steps";
    EXPECT_EQ(untraced.ram[3], 2) << "PLAY by NMI in the frames after the first";
    EXPECT_EQ(untraced.frameEnds, traced.frameEnds);
    EXPECT_TRUE(untraced.writes == traced.writes) << "the sound register stores differ";
    EXPECT_TRUE(untraced.reads == traced.reads) << "the sound register reads differ";
    EXPECT_EQ(untraced.calls, traced.calls);
    EXPECT_TRUE(untraced.ram == traced.ram) << "the RAM differs";
  }
}

}  // namespace
}  // namespace brimtone::test
