// A 6502 program assembled into an NSF file, run through the loader, the
// track reset, the page handlers and the DriverStub as the play thread does.
#include <gtest/gtest.h>

#include <cstdio>

#include "cpu/cpu.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/track_reset.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

constexpr uint32_t kFrame = 29781;

// One frame as the play thread runs it: a returned routine lets the next
// one start, and the overshoot carries into the next frame.
void RunFrame() {
  if (machine.haltState == RoutineDone) machine.haltState = Running;
  CpuRun(kFrame);
  if (machine.cycleCount >= kFrame) {
    machine.cycleCount -= kFrame;
  } else {
    machine.cycleCount = 0;
  }
}

TEST(StubProgram, InitSpansTwoFramesThenEachResumeCallsPlay) {
  test::RecordingHost host;
  std::snprintf(nsfPath, sizeof nsfPath, "%s", test::FixturePath("cpu_stub_calls.nsf").c_str());
  LoadNsf();
  ASSERT_TRUE(machine.loaded) << "fixture not loaded";
  EXPECT_TRUE(host.messages().empty());

  machine.currentTrack = 2;
  ResetTrack();
  machine.cycleCount = 0;
  machine.haltState = RoutineDone;

  RunFrame();
  EXPECT_EQ(machine.haltState, Running) << "INIT is still under way";
  EXPECT_EQ(machine.sram[0], 2) << "INIT gets the track in A";
  EXPECT_EQ(machine.sram[1], 0) << "and 0 in X";
  EXPECT_EQ(machine.sram[3], 0);

  RunFrame();
  EXPECT_EQ(machine.haltState, RoutineDone);
  EXPECT_EQ(machine.pc, 0x5004);
  EXPECT_EQ(machine.sp, 0xFF);
  EXPECT_EQ(machine.sram[3], 0xAA);
  EXPECT_EQ(machine.ram[0], 0) << "PLAY not yet called";

  for (uint8_t call = 1; call <= 5; ++call) {
    SCOPED_TRACE(call);
    RunFrame();
    EXPECT_EQ(machine.haltState, RoutineDone);
    EXPECT_EQ(machine.pc, 0x5004);
    EXPECT_EQ(machine.sp, 0xFF);
    EXPECT_EQ(machine.ram[0], call);
    EXPECT_EQ(machine.sram[2], call * 0x11);
  }
  machine.currentTrack = 0;
}

}  // namespace
}  // namespace brimtone
