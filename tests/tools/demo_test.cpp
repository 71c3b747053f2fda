// The demo NSF: its header, what each song drives on the 2A03, and that it
// plays for 30 seconds without a gap before it repeats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "player/frame_loop.h"
#include "sound/sound_engine.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

using Write = std::pair<uint16_t, uint8_t>;
using FrameWrites = std::vector<Write>;

// Thirty times 60.1 is 1803, so this is one frame over. The test asserts that these frames yield
// at least 30 * 44100 = 1,323,000 samples.
constexpr int kFramesIn30Seconds = 1804;  // 30 s at 60.1 frames per second
constexpr int kSamplesPerSecond = 44100;

// The spies receive only an address and a value, so the frame they record into reaches them
// through this pointer. They use it unchecked, so PlaySong sets it before each FrameRun.
FrameWrites* currentFrame = nullptr;

// Records the write, then hands it to the real handler so that the song still sounds.
void SpySoundWrite(uint16_t address, uint8_t value) {
  currentFrame->push_back({address, value});
  WriteSoundPort(address, value);
}

// $5FF8 to $5FFF are the NSF bank registers; writes below them are passed on unrecorded.
void SpyPage5Write(uint16_t address, uint8_t value) {
  if (address >= 0x5FF8) currentFrame->push_back({address, value});
  WritePage5(address, value);
}

struct Song {
  std::vector<FrameWrites> frames;  // register writes, frame by frame
  std::vector<int16_t> samples;     // the first 30 seconds
};

Song PlaySong(int track, int frames) {
  Song song;
  // Sized once, before currentFrame points into it: growing the vector later could move the
  // frames.
  song.frames.resize(static_cast<size_t>(frames));
  machine.currentTrack = static_cast<uint8_t>(track);
  machine.writeHandlers[4] = SpySoundWrite;
  machine.writeHandlers[5] = SpyPage5Write;
  FramePlaySetup();
  uint8_t buffer[kBufferBytes];
  for (int i = 0; i < frames; ++i) {
    currentFrame = &song.frames[static_cast<size_t>(i)];
    FrameRun(buffer, kBufferBytes);
    const int bytes = FrameEnd();
    // Frames past the first 1804 still run, for their register writes alone.
    if (i >= kFramesIn30Seconds) continue;
    // Each sample is two bytes, low byte first: 0x34 then 0x12 gives 0x1234.
    for (int b = 0; b + 1 < bytes; b += 2) {
      song.samples.push_back(static_cast<int16_t>(buffer[b] | (buffer[b + 1] << 8)));
    }
  }
  currentFrame = nullptr;
  return song;
}

// With the default mask and bits any value matches, since v & 0 is 0. A mask of 0x80 with bits
// 0x80 asks for bit 7 set, and 0x10 with 0 for bit 4 clear.
bool Wrote(const Song& song, uint16_t address, uint8_t mask = 0, uint8_t bits = 0) {
  for (const FrameWrites& frame : song.frames) {
    for (const auto& [a, v] : frame) {
      if (a == address && (v & mask) == bits) return true;
    }
  }
  return false;
}

// The shortest shift by which the frames' register writes repeat themselves
// for `span` frames, looked for below `limit`; `limit` when there is none.
int RepeatPeriod(const Song& song, int span, int limit) {
  // Frame 0 is left out because it holds INIT's writes, which a looping song does not repeat. The
  // highest index read is span + limit - 1, for this test 600 + 1803 = 2403, within the 2406
  // frames played.
  for (int period = 1; period < limit; ++period) {
    bool same = true;
    for (int i = 1; same && i <= span; ++i) {
      same = song.frames[static_cast<size_t>(i)] == song.frames[static_cast<size_t>(i + period)];
    }
    if (same) return period;
  }
  return limit;
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = test::DemoPath("demo.nsf");
    SoundInit();
    SoundSetOutputOptions(1.5f, 1, 0);
    std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
    LoadNsf();
    ASSERT_TRUE(machine.loaded) << path;
  }
  test::RecordingHost host_;
};

TEST_F(DemoTest, IsABankSwitchedFileOfThreeSongs) {
  EXPECT_EQ(machine.header.totalSongs, 3);
  EXPECT_EQ(machine.header.expansion, 0);
  bool switched = false;
  for (const uint8_t bank : machine.header.bankInit) switched |= bank != 0;
  EXPECT_TRUE(switched);
}

TEST_F(DemoTest, SongsUseEveryVoiceAndPlayThirtySecondsBeforeRepeating) {
  constexpr int kSpan = 600;  // ten seconds of writes must match for a repeat
  bool sweep = false, envelope = false;
  std::vector<std::vector<int16_t>> openings;
  for (int track = 0; track < 3; ++track) {
    SCOPED_TRACE("song " + std::to_string(track + 1));
    const Song song = PlaySong(track, kFramesIn30Seconds + kSpan + 2);

    EXPECT_TRUE(song.frames[0].size() > 0 && song.frames[0][0] == Write(0x5FF9, track + 1))
        << "INIT maps the song's bank first";
    EXPECT_TRUE(Wrote(song, 0x4003)) << "square 1";
    EXPECT_TRUE(Wrote(song, 0x4007)) << "square 2";
    EXPECT_TRUE(Wrote(song, 0x400B)) << "triangle";
    EXPECT_TRUE(Wrote(song, 0x400F)) << "noise";
    EXPECT_TRUE(Wrote(song, 0x4015, 0x10, 0x10) && Wrote(song, 0x4013)) << "DMC sample";
    // Bit 7 of a sweep register enables the sweep, and bit 4 clear in $4000 or $4004 selects the
    // decaying envelope. Both flags gather over the three songs, so one song using each is enough.
    sweep |= Wrote(song, 0x4001, 0x80, 0x80) || Wrote(song, 0x4005, 0x80, 0x80);
    envelope |= Wrote(song, 0x4000, 0x10, 0) || Wrote(song, 0x4004, 0x10, 0);

    // RepeatPeriod returns its limit when it finds no repeat, so a result of 1804 means no shorter
    // period exists.
    EXPECT_GE(RepeatPeriod(song, kSpan, kFramesIn30Seconds), kFramesIn30Seconds);

    // No silent second anywhere in the first thirty.
    ASSERT_GE(song.samples.size(), size_t{30} * kSamplesPerSecond);
    for (int second = 0; second < 30; ++second) {
      // The level is the mean absolute sample value, so a few clicks in a silent second do not
      // pass for music.
      double level = 0;
      for (int i = 0; i < kSamplesPerSecond; ++i) {
        level += std::abs(song.samples[static_cast<size_t>(second * kSamplesPerSecond + i)]);
      }
      EXPECT_GT(level / kSamplesPerSecond, 150.0) << "second " << second << " is silent";
    }
    openings.emplace_back(song.samples.begin(), song.samples.begin() + 5 * kSamplesPerSecond);
  }
  EXPECT_TRUE(sweep) << "no song uses a sweep";
  EXPECT_TRUE(envelope) << "no song uses a decaying envelope";
  EXPECT_NE(openings[0], openings[1]);
  EXPECT_NE(openings[1], openings[2]);
  EXPECT_NE(openings[0], openings[2]);
}

}  // namespace
}  // namespace brimtone
