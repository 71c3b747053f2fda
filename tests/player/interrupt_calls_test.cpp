// The frame loop for NSF2 programs: the second INIT, PLAY by NMI, IRQs
// between calls, and how the trace numbers and shows them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "frame_loop_fixture.h"
#include "machine/machine_state.h"

namespace brimtone::test {
namespace {

// INIT at $8000 returns when Y is not $81, and loops forever when it is;
// PLAY at $800A counts its calls in $10.
NsfImage NonReturningInit() {
  NsfImage image;
  image.code = {0xC0, 0x81, 0xF0, 0x01, 0x60,  // CPY #$81; BEQ loop; RTS
                0xE6, 0x12, 0x4C, 0x05, 0x80,  // loop: INC $12; JMP loop
                0xE6, 0x10, 0x60};             // PLAY: INC $10; RTS
  image.version = 2;
  image.play = 0x800A;
  return image;
}

// INIT points the IRQ vector at $8020, starts the timer with reload 999 and
// clears I; the handler acknowledges and counts in $11. PLAY returns at once.
NsfImage TimerIrqs() {
  NsfImage image;
  image.code = {0xA9, 0x20, 0x8D, 0xFE, 0xFF, 0xA9, 0x80, 0x8D, 0xFF, 0xFF,  // vector $8020
                0xA9, 0xE7, 0x8D, 0x1B, 0x40, 0xA9, 0x03, 0x8D, 0x1C, 0x40,  // reload 999
                0xA9, 0x01, 0x8D, 0x1D, 0x40, 0x58, 0x60,                    // start; CLI; RTS
                0x60,                                                        // PLAY: RTS
                0xEA, 0xEA, 0xEA, 0xEA,                                      // to $8020
                0xAD, 0x1D, 0x40, 0xE6, 0x11, 0x40};  // LDA $401D; INC $11; RTI
  image.version = 2;
  image.play = 0x801B;
  return image;
}

class InterruptCallsTest : public FrameLoopTest {
 protected:
  void LoadWithFlags(const NsfImage& image, uint8_t flags) {
    std::vector<uint8_t> bytes = image.Bytes();
    bytes[0x7C] = flags;
    host_.ScriptAnswers({MessageAnswer::Yes});  // the version question, where it is asked
    LoadBytes(bytes);
  }
};

TEST_F(InterruptCallsTest, SecondInitLoopsWhilePlayComesByNmiUnlessSuppressed) {
  struct Case {
    uint8_t flags;
    int plays;  // after three frames: none in frame 0, one in each later one
  } cases[] = {{0x20, 2}, {0x60, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    LoadWithFlags(NonReturningInit(), c.flags);
    FramePlaySetup();
    RunFrames(3);
    EXPECT_EQ(machine.ram[0x10], c.plays);
    EXPECT_EQ(machine.callCounter, c.plays);
    EXPECT_GT(machine.ram[0x12], 0) << "the second INIT's loop runs";
    EXPECT_EQ(machine.haltState, Running);
  }
}

// Between the NMIs the CPU waits in the idle loop, whose JMPs an untraced run
// counts at once: the calls and the cycles are those of a run traced
// throughout, which executes every JMP, whether or not the file takes IRQs
// (which stop the runs at each IRQ source's events). The sound of both is
// compared by render_idle_loop_test, from fresh processes.
TEST_F(InterruptCallsTest, IdleLoopWaitsAsLongUntracedAsTraced) {
  for (const uint8_t flags : {uint8_t{0x20}, uint8_t{0x30}}) {
    SCOPED_TRACE(static_cast<int>(flags));
    struct Outcome {
      std::vector<uint32_t> frameEnds;  // the cycle each frame's run ended on
      uint32_t calls;
      uint8_t plays;
    };
    const auto run = [&](bool traced) {
      LoadWithFlags(IdlingNsf2(), flags);
      if (traced) EnableTrace(0, 1000);
      FramePlaySetup();
      Outcome outcome;
      for (int frame = 0; frame < 8; ++frame) {
        FrameRun(buffer_, kBufferBytes);
        outcome.frameEnds.push_back(machine.cycleCount);
        FrameEnd();
      }
      FrameCloseTrace();
      traceSettings.traceEnabled = 0;
      outcome.calls = machine.callCounter;
      outcome.plays = machine.ram[0x10];
      return outcome;
    };
    const Outcome untraced = run(false);
    const Outcome traced = run(true);
    EXPECT_NE(ReadFileBytes(LogPath()).find("500D   4C    JMP   500D"), std::string::npos);
    EXPECT_EQ(untraced.plays, 7);
    EXPECT_EQ(untraced.frameEnds, traced.frameEnds);
    EXPECT_EQ(untraced.calls, traced.calls);
    EXPECT_EQ(untraced.plays, traced.plays);
  }
}

TEST_F(InterruptCallsTest, TraceKeepsBothInitsInCallZeroAndNumbersThePlaysByNmi) {
  LoadWithFlags(NonReturningInit(), 0x20);
  EnableTrace(0, 1);
  FramePlaySetup();
  RunFrames(4);
  FrameCloseTrace();
  const std::string log = ReadFileBytes(LogPath());
  EXPECT_EQ(HeaderCalls(log), (std::vector<int>{0, 1}));
  const size_t second = log.find("500A   20    JSR   8000");
  EXPECT_NE(second, std::string::npos) << "the second INIT, in call 0";
  EXPECT_LT(second, log.find("Call number 1"));
  // Call 1 opens with the NMI's entry, interrupting the loop (I set, three
  // bytes pushed below the second INIT's return address), then the player's
  // handler saving the registers.
  const std::regex entry(
      "Call number 1\r\n\r\n[^\n]*\n=+\r\n(8005|8007)   --   NMI  \\(FFFA\\)    \\[5010\\]  "
      "[0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}  \\[[.N][.V]I[.Z][.C]\\]   FA\r\n5010   48    PHA");
  EXPECT_TRUE(std::regex_search(log, entry)) << log.substr(log.find("Call number 1"), 400);
  EXPECT_EQ(log.find("Call number 2"), std::string::npos);
}

TEST_F(InterruptCallsTest, TimerIrqsComeBetweenCallsAndBelongToTheCallBefore) {
  LoadWithFlags(TimerIrqs(), 0x10);
  EnableTrace(1, 1);
  FramePlaySetup();
  RunFrames(3);
  FrameCloseTrace();
  // One IRQ every 1000 cycles from INIT on, over three frames.
  EXPECT_NEAR(machine.ram[0x11], 3 * 29781 / 1000, 1);
  EXPECT_EQ(machine.callCounter, 2);
  const std::string log = ReadFileBytes(LogPath());
  EXPECT_EQ(HeaderCalls(log), (std::vector<int>{1}));
  int entries = 0;
  const std::string line = "5003   --   IRQ  (FFFE)    [8020]";
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++entries;
  EXPECT_NEAR(entries, 30, 1) << "call 1's frame: the IRQs while the CPU waits in the stub";
}

}  // namespace
}  // namespace brimtone::test
