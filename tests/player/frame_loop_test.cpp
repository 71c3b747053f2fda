#include "player/frame_loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "player/frame_loop_fixture.h"
#include "sound/sound_engine.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"

namespace brimtone {
namespace {

using test::FrameLoopTest;
using test::HeaderCalls;
using test::NsfImage;
using test::ReadFileBytes;
using test::WriteFileBytes;

constexpr double kCyclesPerSample = 1789772.75 / 44100;

// INIT returns at once; PLAY writes one square register.
const NsfImage kSteady{{0x60,              // 8000 INIT: RTS
                        0xA9, 0x8F,        // 8001 PLAY: LDA #$8F
                        0x8D, 0x00, 0x40,  // 8003       STA $4000
                        0x60},             // 8006       RTS
                       0x8000,
                       0x8001};
// INIT counts X and Y down through 256 × 256 loops, about eleven frames,
// without touching a sound register; PLAY as above.
const NsfImage kLongInit{{0xA2, 0x00,        // 8000 INIT: LDX #0
                          0xA0, 0x00,        // 8002       LDY #0
                          0x88,              // 8004 loop: DEY
                          0xD0, 0xFD,        // 8005       BNE loop
                          0xCA,              // 8007       DEX
                          0xD0, 0xFA,        // 8008       BNE loop
                          0x60,              // 800A       RTS
                          0xA9, 0x8F,        // 800B PLAY: LDA #$8F
                          0x8D, 0x00, 0x40,  // 800D       STA $4000
                          0x60},             // 8010       RTS
                         0x8000,
                         0x800B};
// INIT never returns: a five-cycle loop, so frames end a few cycles late.
const NsfImage kEndlessInit{{0xEA,              // 8000 INIT: NOP
                             0x4C, 0x00, 0x80,  // 8001       JMP $8000
                             0x60},             // 8004 PLAY: RTS
                            0x8000,
                            0x8004};
// INIT never returns and writes a sound register all the time.
const NsfImage kEndlessSoundInit{{0x8D, 0x00, 0x40,  // 8000 INIT: STA $4000
                                  0x4C, 0x00, 0x80,  // 8003       JMP $8000
                                  0x60},             // 8006 PLAY: RTS
                                 0x8000,
                                 0x8006};
// An HLT away from the driver stub jams the CPU in INIT.
const NsfImage kJammed{{0x02,   // 8000 INIT: HLT
                        0x60},  // 8001 PLAY: RTS
                       0x8000,
                       0x8001};
// INIT starts a looping DMC sample at the fastest rate, so every frame has
// DMC fetches that steal cycles from the CPU.
const NsfImage kDmcStalls{{0xA9, 0x4F, 0x8D, 0x10, 0x40,  // 8000 INIT: $4010 = $4F
                           0xA9, 0x00, 0x8D, 0x12, 0x40,  // 8005       $4012 = $00
                           0xA9, 0xFF, 0x8D, 0x13, 0x40,  // 800A       $4013 = $FF
                           0xA9, 0x1F, 0x8D, 0x15, 0x40,  // 800F       $4015 = $1F
                           0x60,                          // 8014       RTS
                           0x60},                         // 8015 PLAY: RTS
                          0x8000,
                          0x8015};

TEST_F(FrameLoopTest, PlaySetupResetsMachineEngineAndCounters) {
  Load(kSteady, 2);
  RunFrames(3);
  machine.cycleCount = 1234;
  machine.haltState = Jammed;
  SoundSetFormat(22050, 8, 2);  // the set-up must bring back 44100 Hz 16-bit mono

  FramePlaySetup();
  EXPECT_EQ(machine.traceFile, nullptr);
  EXPECT_EQ(machine.cycleCount, 0u);
  EXPECT_EQ(machine.haltState, RoutineDone);
  EXPECT_EQ(machine.callCounter, -1);
  EXPECT_EQ(machine.pc, 0x5000);
  EXPECT_EQ(machine.a, 2);

  // A fresh engine writes 733 samples into the first frame, then 734 for the
  // next four, two bytes each.
  EXPECT_EQ(RunFrames(6), (std::vector<int>{1466, 1468, 1468, 1468, 1468, 1466}));
  EXPECT_EQ(machine.callCounter, 5);
}

TEST_F(FrameLoopTest, RoutineCallsAdvanceOnlyWhenTheLastOneReturned) {
  Load(kLongInit);
  FramePlaySetup();
  std::vector<int32_t> calls;
  for (int frame = 0; frame < 14; ++frame) {
    RunFrames(1);
    calls.push_back(machine.callCounter);
  }
  // INIT takes a little over eleven frames; PLAY starts in the frame after.
  EXPECT_EQ(calls, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
}

TEST_F(FrameLoopTest, EveryEmulatedCycleIsRenderedExactlyOnce) {
  struct Case {
    const char* name;
    const NsfImage* image;
  };
  const Case cases[] = {
      {"steady PLAY", &kSteady},
      {"INIT over several frames", &kLongInit},
      {"INIT that never returns", &kEndlessInit},
      {"endless INIT writing sound", &kEndlessSoundInit},
      {"jammed CPU", &kJammed},
      {"DMC fetch stalls", &kDmcStalls},
  };
  constexpr int kFrames = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(*c.image);
    FramePlaySetup();
    long samples = 0;
    int smallest = kBufferBytes;
    for (int bytes : RunFrames(kFrames)) {
      samples += bytes / 2;
      smallest = std::min(smallest, bytes);
    }
    // The engine has rendered every frame in full plus the carry into the
    // next one; its samples fall every 40.58 cycles of that.
    const double cycles = double(kFrames) * kFrameCycles + machine.cycleCount;
    EXPECT_NEAR(double(samples), cycles / kCyclesPerSample, 2.0);
    EXPECT_NEAR(double(samples) / kFrames, 733.8, 0.05);
    EXPECT_GE(smallest, 1466) << "a frame came out short";
  }
}

TEST_F(FrameLoopTest, JammedCpuKeepsRenderingWithoutNewCalls) {
  Load(kJammed);
  FramePlaySetup();
  RunFrames(5);
  EXPECT_EQ(machine.haltState, Jammed);
  EXPECT_EQ(machine.callCounter, 0);
}

TEST_F(FrameLoopTest, TraceWindowOpensWritesAndClosesTheLog) {
  struct Case {
    const char* name;
    const NsfImage* image;
    uint32_t from, to;
    int frames;
    std::vector<int> headers;
    bool openAtEnd;
    bool touched;  // the log was opened at all
  };
  const Case cases[] = {
      {"calls 5 to 7", &kSteady, 5, 7, 9, {5, 6, 7}, false, true},
      {"still inside the window", &kSteady, 5, 7, 7, {5, 6}, true, true},
      {"INIT alone", &kSteady, 0, 0, 3, {0}, false, true},
      {"INIT over many frames, one header", &kLongInit, 0, 0, 13, {0}, false, true},
      {"from after to", &kSteady, 5, 3, 8, {}, false, true},
      {"window never reached", &kSteady, 50, 60, 8, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(LogPath(), "old log\r\n");
    Load(*c.image, 1);
    EnableTrace(c.from, c.to);
    FramePlaySetup();
    RunFrames(c.frames);
    EXPECT_EQ(machine.traceFile != nullptr, c.openAtEnd);
    FrameCloseTrace();
    const std::string log = ReadFileBytes(LogPath());
    EXPECT_EQ(HeaderCalls(log), c.headers);
    if (c.touched) {
      EXPECT_EQ(log.find("old log"), std::string::npos) << "Overwrite kept the old log";
    } else {
      EXPECT_EQ(log, "old log\r\n") << "a log outside the window was touched";
    }
    if (c.touched && c.headers.empty()) {
      EXPECT_EQ(log, "");
    }
    if (!c.headers.empty()) {
      EXPECT_NE(log.find("Trace file:  " + std::string(nsfPath) + "\r\n"), std::string::npos);
      EXPECT_NE(log.find("Track Number 1, Call number " + std::to_string(c.headers[0])),
                std::string::npos);
    }
  }
}

TEST_F(FrameLoopTest, AppendGrowsTheLogAndOverwriteEmptiesIt) {
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "Overwrite" : "Append");
    const std::string old =
        "\r\n\r\n\r\nTrace file:  earlier run\r\nTrack Number 0, Call number 9\r\n";
    WriteFileBytes(LogPath(), old);
    Load(kSteady);
    EnableTrace(1, 1, overwrite);
    FramePlaySetup();
    RunFrames(3);
    const std::string log = ReadFileBytes(LogPath());
    if (overwrite) {
      EXPECT_EQ(HeaderCalls(log), std::vector<int>{1});
    } else {
      EXPECT_EQ(log.substr(0, old.size()), old);
      EXPECT_EQ(HeaderCalls(log), (std::vector<int>{9, 1}));
    }
  }
}

TEST_F(FrameLoopTest, LongPathsAreTracedWholeIntoALogOfALongPath) {
  const std::string deep = test::MakeDeepFolder(dir_, kMaxPathBytes - 20);
  const std::string nsf = deep + "/test.nsf";
  const std::string log = deep + "/trace.log";
  ASSERT_EQ(log.size(), kMaxPathBytes - 10);
  Load(kSteady);
  std::filesystem::rename(dir_ + "/test.nsf", nsf);
  std::snprintf(nsfPath, sizeof nsfPath, "%s", nsf.c_str());
  LoadNsf();
  ASSERT_TRUE(machine.loaded);
  host_.Clear();
  SetLogPath(log);
  EnableTrace(0, 1);
  FramePlaySetup();
  RunFrames(3);
  FrameCloseTrace();
  EXPECT_TRUE(host_.messageTexts().empty());
  EXPECT_NE(ReadFileBytes(log).find("Trace file:  " + nsf + "\r\nTrack Number 0, Call number 0"),
            std::string::npos);
}

TEST_F(FrameLoopTest, UnusableLogPathIsReportedAndPlaybackGoesOn) {
  // A path longer than the system opens is refused rather than cut short,
  // which would name some other file.
  const std::string longName =
      test::MakeDeepFolder(dir_, kMaxPathBytes - 100) + "/" + std::string(120, 'x');
  const std::string cutShort = longName.substr(0, kMaxPathBytes);
  // Only a regular file takes the log: a FIFO without a reader is refused at
  // once rather than holding the play thread for ever.
  const std::string fifo = LogPath("pipe.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = LogPath("folder.log");
  std::filesystem::create_directory(folder);
  for (const std::string& path : {dir_ + "/no such folder/trace.log", longName, fifo, folder}) {
    SCOPED_TRACE(path.substr(0, 60));
    Load(kSteady);
    SetLogPath(path);
    EnableTrace(0, 5);
    FramePlaySetup();
    const std::vector<int> bytes = RunFrames(4);
    EXPECT_EQ(host_.messageTexts(),
              std::vector<std::string>{"Unable to open log file for writing"});
    EXPECT_EQ(machine.traceFile, nullptr);
    EXPECT_EQ(bytes.back(), 1468);
    EXPECT_EQ(machine.callCounter, 3);
  }
  EXPECT_FALSE(std::filesystem::exists(cutShort));
}

TEST_F(FrameLoopTest, FailedLogWriteClosesTheLogWithOneMessageAndPlaybackGoesOn) {
  struct Case {
    const char* name;
    uint32_t to;  // last traced call
    rlim_t limit;
  };
  const Case cases[] = {
      // The lines overflow the stream's buffer, so a write fails while the
      // window is still open.
      {"a line cannot be written", 1000, 10000},
      // Everything fits the buffer; the close at the window's end finds that
      // it cannot be written.
      {"the close cannot write the rest", 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(kSteady);
    EnableTrace(0, c.to);
    FramePlaySetup();
    std::vector<int> bytes;
    {
      const test::FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.active());
      bytes = RunFrames(200);
    }
    EXPECT_EQ(machine.traceFile, nullptr);
    EXPECT_EQ(host_.messageTexts(), std::vector<std::string>{"Unable to write to log file"});
    EXPECT_EQ(bytes.back(), 1468);
    EXPECT_EQ(machine.callCounter, 199);
    EXPECT_LE(ReadFileBytes(LogPath()).size(), c.limit);
    FrameCloseTrace();
    EXPECT_EQ(host_.messageTexts().size(), 1u);
  }
}

TEST_F(FrameLoopTest, RestartClosesTheLogAndReopensItForTheNewTrack) {
  Load(kSteady);
  EnableTrace(0, 100);
  FramePlaySetup();
  RunFrames(3);
  ASSERT_NE(machine.traceFile, nullptr);

  // The path is read when the log opens, so the new track's log goes to
  // the field's new text.
  SetLogPath(LogPath("second.log"));
  machine.currentTrack = 0;
  machine.haltState = Jammed;
  machine.cycleCount = 777;
  FrameRestartTrack();
  EXPECT_EQ(machine.traceFile, nullptr);
  EXPECT_EQ(machine.callCounter, -1);
  EXPECT_EQ(machine.haltState, RoutineDone);
  EXPECT_EQ(machine.cycleCount, 0u);
  EXPECT_EQ(machine.pc, 0x5000);

  RunFrames(2);
  FrameCloseTrace();
  EXPECT_EQ(HeaderCalls(ReadFileBytes(LogPath())), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(HeaderCalls(ReadFileBytes(LogPath("second.log"))), (std::vector<int>{0, 1}));
}

TEST_F(FrameLoopTest, NewWindowWhileTheLogIsOpenReopensIt) {
  // Settings that change while a log is open (Play pressed again before the
  // restart is served) open the log a second time; the first opening is
  // closed rather than left behind.
  Load(kSteady);
  EnableTrace(0, 100);
  FramePlaySetup();
  RunFrames(2);
  SetLogPath(LogPath("second.log"));
  traceSettings.traceFrom = 2;
  RunFrames(2);
  FrameCloseTrace();
  EXPECT_EQ(HeaderCalls(ReadFileBytes(LogPath())), (std::vector<int>{0, 1}));
  EXPECT_EQ(HeaderCalls(ReadFileBytes(LogPath("second.log"))), (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace brimtone
