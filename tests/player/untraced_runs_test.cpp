// The untraced CPU's shortcuts for NSF2 programs, the passes of a wait loop
// of their own counted at once and the runs with I set that go on to the
// instruction that clears it: what the program does, and when, is what a
// run traced throughout does, which executes and polls at every
// instruction.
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

class UntracedRunsTest : public FrameLoopTest {
 protected:
  void TearDown() override {
    soundWriteWatch = nullptr;
    soundReadWatch = nullptr;
    traceSettings.traceEnabled = 0;
    FrameLoopTest::TearDown();
  }

  // What three frames of a fixture's track leave: the cycle each frame's run ended
  // on, the program's RAM, and the sound register accesses and their cycles. The sound of
  // both is compared by render_wait_loop_test, from fresh processes.
  struct Outcome {
    std::vector<uint32_t> frameEnds;
    std::vector<uint8_t> ram;
    std::vector<Access> writes;
    std::vector<Access> reads;
    int calls = 0;
  };

  Outcome Play(const char* fixture, uint8_t track, bool traced) {
    const std::string bytes = ReadFileBytes(FixturePath(fixture));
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

  static void ExpectSame(const Outcome& untraced, const Outcome& traced) {
    EXPECT_EQ(untraced.frameEnds, traced.frameEnds);
    EXPECT_TRUE(untraced.writes == traced.writes) << "the sound register stores differ";
    EXPECT_TRUE(untraced.reads == traced.reads) << "the sound register reads differ";
    EXPECT_EQ(untraced.calls, traced.calls);
    EXPECT_TRUE(untraced.ram == traced.ram) << "the RAM differs";
  }
};

TEST_F(UntracedRunsTest, WaitLoopsWhateverTheyHold) {
  struct Case {
    uint8_t track;
    const char* loop;
  } cases[] = {
      {0, "RAM reads"},     {1, "an indexed ROM read"}, {2, "a sound register store"},
      {3, "a status read"}, {4, "a JMP to itself"},     {5, "a RAM count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    const Outcome untraced = Play("wait_loop.nsf", c.track, false);
    const Outcome traced = Play("wait_loop.nsf", c.track, true);
    EXPECT_NE(ReadFileBytes(LogPath()).find("IRQ  (FFFE)"), std::string::npos);
    // About 20 IRQs a frame, every fourth a step of the period.
    EXPECT_NEAR(untraced.ram[2], 3 * 29781 / 1500 / 4, 1) << "steps";
    EXPECT_EQ(untraced.ram[3], 2) << "PLAY by NMI in the frames after the first";
    ExpectSame(untraced, traced);
  }
}

TEST_F(UntracedRunsTest, IrqsHeldWhileMaskedAreTakenAsIClears) {
  struct Case {
    uint8_t track;
    const char* clears;
  } cases[] = {{0, "CLI"}, {1, "PLP"}, {2, "the handler's RTI"}, {3, "CLI, the DMC playing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clears);
    const Outcome untraced = Play("masked_irqs.nsf", c.track, false);
    const Outcome traced = Play("masked_irqs.nsf", c.track, true);
    EXPECT_GT(untraced.ram[1], 20) << "rounds of the loop";
    EXPECT_GT(untraced.writes.size(), 60u) << "IRQs taken";
    ExpectSame(untraced, traced);
  }
}

}  // namespace
}  // namespace brimtone::test
