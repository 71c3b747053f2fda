// How often the frame loop calls PLAY, from the header's play speed, and the
// PAL machine that PAL-only files play on.
#include "player/play_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/frame_loop_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"

namespace brimtone {
namespace {

using test::FrameLoopTest;
using test::HeaderCalls;
using test::NsfImage;
using test::ReadFileBytes;

constexpr int64_t kUnits = kCallTimeUnits;

NsfHeader HeaderWith(uint16_t ntscSpeed, uint16_t palSpeed, uint8_t region) {
  NsfHeader header{};
  header.ntscSpeed[0] = static_cast<uint8_t>(ntscSpeed);
  header.ntscSpeed[1] = static_cast<uint8_t>(ntscSpeed >> 8);
  header.palSpeed[0] = static_cast<uint8_t>(palSpeed);
  header.palSpeed[1] = static_cast<uint8_t>(palSpeed >> 8);
  header.palNtscFlags = region;
  return header;
}

TEST(PlayTimingTest, SpeedsAndRegionsGiveTheCallPeriod) {
  constexpr int64_t kNtscFrame = 29781 * kUnits;
  constexpr int64_t kPalFrame = 66495 * kUnits / 2;  // 33247.5 cycles
  auto ntsc = [](int64_t us) { return us * 7159091; };
  auto pal = [](int64_t us) { return us * 4 * 1662607; };
  struct Case {
    uint16_t ntscSpeed, palSpeed;
    uint8_t region;
    bool isPal;
    int64_t period;
  };
  const Case cases[] = {
      // Within 1 % of 16639, and 0: one call a frame.
      {0, 0, 0x00, false, kNtscFrame},
      {16639, 0, 0x00, false, kNtscFrame},
      {16666, 0, 0x00, false, kNtscFrame},
      {16667, 0, 0x00, false, kNtscFrame},
      {16640, 0, 0x00, false, kNtscFrame},
      {16473, 0, 0x00, false, kNtscFrame},
      {16805, 0, 0x00, false, kNtscFrame},
      {16472, 0, 0x00, false, ntsc(16472)},
      {16806, 0, 0x00, false, ntsc(16806)},
      // Taken as given from 1000 up, to the field's 65535.
      {8333, 0, 0x00, false, ntsc(8333)},
      {14362, 0, 0x00, false, ntsc(14362)},
      {3846, 0, 0x00, false, ntsc(3846)},
      {1000, 0, 0x00, false, ntsc(1000)},
      {65535, 0, 0x00, false, ntsc(65535)},
      {999, 0, 0x00, false, kNtscFrame},
      {1, 0, 0x00, false, kNtscFrame},
      // Dual-region files are NTSC; the PAL field is not read.
      {8333, 10000, 0x02, false, ntsc(8333)},
      {16639, 10000, 0x03, false, kNtscFrame},
      // PAL only: the PAL field, within 1 % of 19997, or 0.
      {8333, 0, 0x01, true, kPalFrame},
      {8333, 19997, 0x01, true, kPalFrame},
      {8333, 20196, 0x01, true, kPalFrame},
      {8333, 19798, 0x01, true, kPalFrame},
      {8333, 20197, 0x01, true, pal(20197)},
      {16639, 10000, 0x01, true, pal(10000)},
      {16639, 999, 0x01, true, kPalFrame},
      {16639, 10000, 0xFD, true, pal(10000)},  // the reserved bits are not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ntscSpeed << " " << c.palSpeed << " " << int{c.region});
    const PlayTiming timing = PlayTimingFor(HeaderWith(c.ntscSpeed, c.palSpeed, c.region));
    EXPECT_EQ(timing.pal, c.isPal);
    EXPECT_EQ(timing.callPeriod, c.period);
    EXPECT_EQ(timing.cpuClockHz, c.isPal ? 1662607.0f : 1789772.75f);
    EXPECT_EQ(timing.frameStepCycles, c.isPal ? 8313.5f : 7457.5f);
    EXPECT_EQ(timing.bufferCycles, c.isPal ? 27665u : 29781u);
  }
}

// INIT keeps X; PLAY counts its calls in $02-$03.
NsfImage CountingPlay(uint16_t ntscSpeed, uint16_t palSpeed = 0, uint8_t region = 0) {
  NsfImage image{{0x86, 0x01,  // 8000 INIT: STX $01
                  0x60,        // 8002       RTS
                  0xE6, 0x02,  // 8003 PLAY: INC $02
                  0xD0, 0x02,  // 8005       BNE +2
                  0xE6, 0x03,  // 8007       INC $03
                  0x60},       // 8009       RTS
                 0x8000,
                 0x8003};
  image.ntscSpeed = ntscSpeed;
  image.palSpeed = palSpeed;
  image.region = region;
  return image;
}

class PlayRateTest : public FrameLoopTest {
 protected:
  int PlaysCounted() const { return machine.ram[2] | machine.ram[3] << 8; }

  // PLAY calls made in each of count frames.
  std::vector<int> CallsPerFrame(int count) {
    std::vector<int> calls;
    for (int f = 0; f < count; ++f) {
      const int32_t before = machine.callCounter;
      RunFrames(1);
      calls.push_back(machine.callCounter - before);
    }
    return calls;
  }
};

// The frame loop as it ran before play speeds were read: at the start of
// each frame whose last routine had returned, the next call; the CPU to
// 29781 cycles; the rest rendered.
int FrameOfOldTiming(uint8_t* buffer) {
  if (machine.haltState == RoutineDone) {
    machine.callCounter += 1;
    machine.haltState = Running;
  }
  SoundSetCycle(machine.cycleCount);
  SoundSetBuffer(buffer, kBufferBytes);
  CpuRun(kFrameCycles);
  const uint32_t to = std::max(machine.cycleCount, kFrameCycles);
  const auto stall = static_cast<uint32_t>(SoundRenderTo(to));
  machine.cycleCount = to + stall - kFrameCycles;
  return SoundTakeBytes(0);
}

std::vector<uint8_t> WithNtscSpeed(std::vector<uint8_t> bytes, uint16_t speed) {
  bytes[0x6E] = static_cast<uint8_t>(speed);
  bytes[0x6F] = static_cast<uint8_t>(speed >> 8);
  return bytes;
}

// Speeds at or near 16639, and those outside the range, keep the timing of
// one call at each frame's start byte for byte, on a tune, on DMC stalls
// and on INIT routines that run over frames or never return.
TEST_F(PlayRateTest, UsualAndOutOfRangeSpeedsKeepTheFrameTiming) {
  const std::string tone = ReadFileBytes(test::FixturePath("playback_tone.nsf"));
  ASSERT_GT(tone.size(), 128u);
  const NsfImage dmcStalls{{0xA9, 0x4F, 0x8D, 0x10, 0x40,  // INIT: $4010 = $4F
                            0xA9, 0x00, 0x8D, 0x12, 0x40,  //       $4012 = $00
                            0xA9, 0xFF, 0x8D, 0x13, 0x40,  //       $4013 = $FF
                            0xA9, 0x1F, 0x8D, 0x15, 0x40,  //       $4015 = $1F
                            0x60,                          //       RTS
                            0xA9, 0x8F, 0x8D, 0x00, 0x40,  // PLAY: $4000 = $8F
                            0x60},
                           0x8000,
                           0x8015};
  const NsfImage longInit{{0xA2, 0x00, 0xA0, 0x00,  // INIT: LDX #0, LDY #0
                           0x88, 0xD0, 0xFD,        //       DEY, BNE
                           0xCA, 0xD0, 0xFA,        //       DEX, BNE
                           0x60,                    //       RTS
                           0xE6, 0x02, 0x60},       // PLAY: INC $02, RTS
                          0x8000,
                          0x800B};
  const NsfImage endlessSoundInit{{0x8D, 0x00, 0x40,  // INIT: STA $4000
                                   0x4C, 0x00, 0x80,  //       JMP $8000
                                   0x60},             // PLAY: RTS
                                  0x8000,
                                  0x8006};
  struct File {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const File files[] = {{"tone", std::vector<uint8_t>(tone.begin(), tone.end())},
                        {"DMC stalls", dmcStalls.Bytes()},
                        {"long INIT", longInit.Bytes()},
                        {"endless INIT", endlessSoundInit.Bytes()}};
  constexpr int kFrames = 240;
  for (const File& file : files) {
    for (const int speed : {0, 16639, 16666, 16667, 16640, 16805, 999, 1}) {
      SCOPED_TRACE(testing::Message() << file.name << " at " << speed);
      LoadBytes(WithNtscSpeed(file.bytes, static_cast<uint16_t>(speed)));
      sound = SoundEngine{};
      FrameInitSound();
      FrameSetOutput({OutputFilter::kNone});  // the engine's bytes, as the old frames give them
      machine.y = 0;
      FramePlaySetup();
      FrameSetOutput({});
      std::vector<uint8_t> old;
      for (int f = 0; f < kFrames; ++f) {
        const int bytes = FrameOfOldTiming(buffer_);
        old.insert(old.end(), buffer_, buffer_ + bytes);
      }
      const int32_t oldCalls = machine.callCounter;

      sound = SoundEngine{};
      FrameInitSound();
      FrameSetOutput({OutputFilter::kNone});  // the engine's bytes, as the old frames give them
      machine.y = 0;
      FramePlaySetup();
      FrameSetOutput({});
      std::vector<uint8_t> now;
      for (int f = 0; f < kFrames; ++f) {
        FrameRun(buffer_, kBufferBytes);
        const int bytes = FrameEnd();
        now.insert(now.end(), buffer_, buffer_ + bytes);
      }
      EXPECT_EQ(machine.callCounter, oldCalls);
      ASSERT_EQ(now.size(), old.size());
      EXPECT_TRUE(now == old) << "the bytes differ";
    }
  }
}

// The calls a speed gives over 600 frames (about ten seconds): two a frame
// at 8333 µs, one every second frame at 33333 µs, seventeen at 1000 µs.
TEST_F(PlayRateTest, OtherSpeedsCallPlayAtTheirOwnRate) {
  struct Case {
    uint16_t speed;
    int least, most;  // calls in one frame
  };
  const Case cases[] = {{8333, 1, 2}, {33333, 0, 1}, {1000, 16, 17}, {65535, 0, 1}};
  constexpr int kFrames = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Load(CountingPlay(c.speed));
    FramePlaySetup();
    const std::vector<int> calls = CallsPerFrame(kFrames);
    int total = -1;  // INIT is call 0
    for (const int n : calls) total += n;
    const double period = c.speed * 1789772.75 / 1e6;
    EXPECT_NEAR(total, kFrames * kFrameCycles / period, 1.0);
    EXPECT_EQ(*std::min_element(calls.begin() + 1, calls.end()), c.least);
    EXPECT_EQ(*std::max_element(calls.begin() + 1, calls.end()), c.most);
    EXPECT_EQ(PlaysCounted(), machine.callCounter);
  }
}

// Call times are carried across frames in fractions of a cycle: after ten
// minutes the count is exact, where a period rounded to whole cycles would
// be a call off at 8333 µs and ten at 3846 µs.
TEST_F(PlayRateTest, CallsDoNotDriftOverTenMinutes) {
  constexpr int64_t kFrames = 36000;
  for (const int64_t speed : {8333, 14362, 3846}) {
    SCOPED_TRACE(speed);
    Load(CountingPlay(static_cast<uint16_t>(speed)));
    FramePlaySetup();
    RunFrames(kFrames);
    // Call k starts at the first whole cycle at or after k periods, which
    // must come before the last frame's end.
    const int64_t cycles = kFrames * kFrameCycles;
    const int64_t expected = (cycles - 1) * kUnits / (speed * 7159091);
    EXPECT_EQ(machine.callCounter, expected);
    EXPECT_EQ(PlaysCounted(), expected & 0xFFFF);  // a 16-bit count
  }
}

// The trace's header blocks number the calls as they are made, several in
// a frame, and agree with the counter and with the calls PLAY counted.
TEST_F(PlayRateTest, TraceAndCallCounterFollowTheCallsMade) {
  Load(CountingPlay(8333));
  EnableTrace(0, 1000000);
  FramePlaySetup();
  RunFrames(60);
  FrameCloseTrace();
  const std::vector<int> headers = HeaderCalls(ReadFileBytes(LogPath()));
  ASSERT_EQ(headers.size(), static_cast<size_t>(machine.callCounter + 1));
  for (size_t i = 0; i < headers.size(); ++i) ASSERT_EQ(headers[i], static_cast<int>(i));
  EXPECT_EQ(PlaysCounted(), machine.callCounter);
  EXPECT_NEAR(machine.callCounter, 120, 1);
}

// A PLAY that takes longer than its period runs on; the calls due meanwhile
// are not made, and the next starts at the first one due after it returned:
// here every second one. INIT, that runs eleven frames, comes first.
TEST_F(PlayRateTest, ARoutineThatRunsOverItsPeriodLetsCallsPass) {
  const NsfImage slowPlay{{0x60,        // 8000 INIT: RTS
                           0xE6, 0x02,  // 8001 PLAY: INC $02
                           0xA0, 0x10,  // 8003       LDY #16
                           0xA2, 0x00,  // 8005 outer LDX #0
                           0xCA,        // 8007 inner DEX
                           0xD0, 0xFD,  // 8008       BNE inner
                           0x88,        // 800A       DEY
                           0xD0, 0xF8,  // 800B       BNE outer
                           0x60},       // 800D       RTS: about 20600 cycles
                          0x8000,
                          0x8001};
  NsfImage image = slowPlay;
  image.ntscSpeed = 8333;  // 14914 cycles
  Load(image);
  FramePlaySetup();
  RunFrames(600);
  EXPECT_NEAR(machine.callCounter, 1198 / 2, 1);
  EXPECT_EQ(machine.ram[2], static_cast<uint8_t>(machine.callCounter));

  NsfImage longInit{{0xA2, 0x00, 0xA0, 0x00,  // INIT: LDX #0, LDY #0
                     0x88, 0xD0, 0xFD,        //       DEY, BNE
                     0xCA, 0xD0, 0xFA,        //       DEX, BNE
                     0x60,                    //       RTS
                     0xE6, 0x02, 0x60},       // PLAY: INC $02, RTS
                    0x8000,
                    0x800B};
  longInit.ntscSpeed = 8333;
  Load(longInit);
  FramePlaySetup();
  const std::vector<int> calls = CallsPerFrame(14);
  // INIT takes a little over eleven frames; then PLAY about twice a frame.
  std::vector<int> initFrames(11, 0);
  initFrames[0] = 1;
  EXPECT_EQ(std::vector<int>(calls.begin(), calls.begin() + 11), initFrames);
  EXPECT_GE(calls[11] + calls[12] + calls[13], 4);
  EXPECT_EQ(machine.ram[2], machine.callCounter);
}

// A PAL-only file: INIT with X = 1, PLAY 50.007 times a second of the PAL
// clock (or at its PAL speed), the PAL tables and frame step, buffers of
// 27665 cycles that hold as many samples as NTSC ones.
TEST_F(PlayRateTest, PalOnlyFilesPlayOnThePalMachine) {
  struct Case {
    uint16_t palSpeed;
    double callsPerSecond;
  };
  const Case cases[] = {
      {19997, 50.007}, {0, 50.007}, {20100, 50.007}, {999, 50.007}, {10000, 100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.palSpeed);
    Load(CountingPlay(8333, c.palSpeed, 0x01));
    FramePlaySetup();
    EXPECT_TRUE(FramePlayTiming().pal);
    EXPECT_EQ(sound.cpuClock, 1662607.0f);
    EXPECT_EQ(sound.frameStepCycles, 8313.5f);
    EXPECT_EQ(sound.dmcRateRow, 16);
    constexpr int kFrames = 601;  // ten seconds
    long bytes = 0;
    int smallest = kBufferBytes;
    for (const int b : RunFrames(kFrames)) {
      bytes += b;
      smallest = std::min(smallest, b);
    }
    EXPECT_EQ(machine.ram[1], 1) << "X at INIT";
    const double seconds = kFrames * 27665.0 / 1662607.0;
    EXPECT_NEAR(machine.callCounter / seconds, c.callsPerSecond, 0.15);
    EXPECT_EQ(PlaysCounted(), machine.callCounter);
    EXPECT_NEAR(static_cast<double>(bytes) / 2, seconds * 44100, 2.0);
    EXPECT_GE(smallest, 1466);
  }
}

TEST_F(PlayRateTest, DualAndNtscFilesStayNtsc) {
  for (const int region : {0x00, 0x02, 0x03}) {
    SCOPED_TRACE(region);
    Load(CountingPlay(16639, 10000, static_cast<uint8_t>(region)));
    FramePlaySetup();
    EXPECT_FALSE(FramePlayTiming().pal);
    EXPECT_EQ(sound.cpuClock, 1789772.75f);
    EXPECT_EQ(sound.dmcRateRow, 0);
    RunFrames(61);
    EXPECT_EQ(machine.ram[1], 0) << "X at INIT";
    EXPECT_EQ(machine.callCounter, 60);
  }
}

// A note held on the PAL machine sounds at the PAL clock: period $0FD is
// 1662607 / (16 × 254) = 409.1 Hz, not the NTSC 440.4 Hz.
TEST_F(PlayRateTest, APalNoteSoundsAtThePalClock) {
  NsfImage image{{0xA9, 0x01, 0x8D, 0x15, 0x40,  // 8000 INIT: $4015 = $01
                  0xA9, 0xBF, 0x8D, 0x00, 0x40,  // 8005       $4000 = $BF
                  0xA9, 0x08, 0x8D, 0x01, 0x40,  // 800A       $4001 = $08
                  0xA9, 0xFD, 0x8D, 0x02, 0x40,  // 800F       $4002 = $FD
                  0xA9, 0x00, 0x8D, 0x03, 0x40,  // 8014       $4003 = $00
                  0x60,                          // 8019       RTS
                  0x60},                         // 801A PLAY: RTS
                 0x8000,
                 0x801A};
  image.region = 0x01;
  Load(image);
  FramePlaySetup();
  RunFrames(61);  // the DMC's glide to its middle level is long over
  std::vector<int16_t> samples;
  while (samples.size() < 44100) {
    FrameRun(buffer_, kBufferBytes);
    const int bytes = FrameEnd();
    for (int i = 0; i + 1 < bytes; i += 2) {
      samples.push_back(static_cast<int16_t>(buffer_[i] | (buffer_[i + 1] << 8)));
    }
  }
  samples.resize(44100);
  int rising = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++rising;
  }
  EXPECT_NEAR(rising, 1662607.0 / (16 * 254), 1.5);
}

}  // namespace
}  // namespace brimtone
