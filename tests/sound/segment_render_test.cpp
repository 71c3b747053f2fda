// The segment renderer lays out a run of samples and steps each voice through
// it on its own; the plain loop steps every voice span by span and mixes each
// sample as it closes. Driven by the same register writes, the two must give
// the same bytes and leave the same state, whatever the chip, format, channel
// options, buffer room and DMC activity.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sound/engine_fixture.h"
#include "sound/fds/fds_voice.h"
#include "sound/n163/n163_chip.h"
#include "sound/render/render_loop.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6_voices.h"
#include "sound/vrc7/vrc7_voices.h"

namespace brimtone::test {
namespace {

struct Event {
  uint32_t delay;  // cycles after the previous event
  uint16_t address;
  uint8_t value;
  bool read = false;  // a read of the address, whose answer is kept
};

// FDS writes: wave RAM in bursts inside the write-enable window, the mod
// table in bursts while it is halted, envelopes (their master speed low
// enough that they tick often), pitches, the mod counter and frequency,
// now and then forced steps or a halted wave; and its three reads.
template <typename Pick, typename Byte, typename Write, typename Read>
void FdsEvents(Pick pick, Byte byte, Write write, Read read) {
  const auto master = static_cast<uint8_t>(pick(4));
  switch (pick(12)) {
    case 0:
      write(0x4089, static_cast<uint8_t>(0x80 | master));
      for (int n = 1 + static_cast<int>(pick(8)); n > 0; --n) {
        write(static_cast<uint16_t>(0x4040 + pick(64)), byte());
      }
      write(0x4089, master);
      break;
    case 1:
      write(0x4087, static_cast<uint8_t>(0x80 | byte()));
      for (int n = 0; n < 8; ++n) write(0x4088, byte());
      write(0x4087, static_cast<uint8_t>(byte() & (pick(8) == 0 ? 0x4F : 0x0F)));
      break;
    case 2:
      write(0x4080, pick(2) ? byte() : static_cast<uint8_t>(byte() & 0x43));
      break;
    case 3:
      write(0x4082, byte());
      break;
    case 4:
      write(0x4083, pick(6) == 0 ? byte() : static_cast<uint8_t>(byte() & 0x0F));
      break;
    case 5:
      write(0x4084, pick(2) ? byte() : static_cast<uint8_t>(byte() & 0x47));
      break;
    case 6:
      write(0x4085, byte());
      break;
    case 7:
      write(pick(2) ? 0x4086 : 0x4087, pick(3) == 0 ? byte() : static_cast<uint8_t>(byte() & 0x0F));
      break;
    case 8:
      write(0x408A, pick(2) ? byte() : static_cast<uint8_t>(byte() & 3));
      break;
    case 9:
      write(0x4089, pick(8) == 0 ? byte() : master);
      break;
    default: {
      static constexpr uint16_t kReads[] = {0x4040, 0x4059, 0x407F, 0x4090, 0x4092};
      read(kReads[pick(5)]);
      break;
    }
  }
}

// Register writes shaped like a music driver's: bursts of writes a few cycles
// apart, then quiet stretches of up to a frame, over the 2A03 and the chip.
std::vector<Event> Script(int chip, uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  auto byte = [&] { return static_cast<uint8_t>(random()); };
  std::vector<Event> events;
  auto write = [&](uint16_t address, uint8_t value) {
    const uint32_t kind = pick(10);
    const uint32_t delay = kind < 6 ? 4 + pick(30) : kind < 9 ? pick(3000) : pick(30000);
    events.push_back({delay, address, value});
  };
  write(0x4015, 0x1F);
  for (int i = 0; i < 1500; ++i) {
    switch (pick(chip == kChipNone ? 6 : 8)) {
      case 0:  // a square: control, sweep, period
        write(static_cast<uint16_t>(0x4000 + 4 * pick(2) + pick(4)), byte());
        break;
      case 1:  // triangle, mostly audible periods
        write(static_cast<uint16_t>(0x4008 + pick(4)), pick(3) == 0 ? byte() : 0x7F & byte());
        break;
      case 2:  // noise: short and long periods, both modes
        write(static_cast<uint16_t>(0x400C + pick(4)), byte());
        break;
      case 3:  // DMC: rate, direct load, sample address and length
        write(static_cast<uint16_t>(0x4010 + pick(4)), pick(2) ? byte() : byte() & 0x0F);
        break;
      case 4:  // channel enables, DMC restarts, the frame sequencer mode,
               // whose five-step writes clock every voice at once
        if (pick(4) == 0) {
          write(0x4017, byte());
        } else {
          write(0x4015, pick(4) == 0 ? byte() : 0x1F);
        }
        break;
      case 5:  // a read of the status register between writes, or a render
               // to just before the last write, which goes back in time
        if (pick(8) == 0) {
          events.push_back({0, 0, 0});
        } else {
          events.push_back({pick(200), 0x4015, 0});
        }
        break;
      default: {
        // One of the chips: with several, any of them.
        int one = chip;
        if (std::popcount(static_cast<unsigned>(chip)) > 1) {
          do {
            one = 1 << pick(6);
          } while ((chip & one) == 0);
        }
        if (one == kChipVrc6) {
          write(static_cast<uint16_t>(0x9000 + 0x1000 * pick(3) + pick(3)), byte());
        } else if (one == kChipVrc7) {
          // A register selected and written, a few cycles apart: the custom
          // patch, F-numbers, keys going on and off, instruments and
          // volumes; now and then a lone select or a write elsewhere.
          static constexpr uint8_t kGroups[] = {0x00, 0x10, 0x20, 0x20, 0x30};
          const uint8_t group = kGroups[pick(5)];
          const auto reg = static_cast<uint8_t>(group + pick(group == 0 ? 8 : 7));
          write(0x9010, reg);
          if (pick(10) != 0) write(pick(20) == 0 ? 0x9031 : 0x9030, byte());
        } else if (one == kChipFds) {
          FdsEvents(pick, byte, write, [&](uint16_t address) {
            events.push_back({pick(200), address, 0, true});
          });
        } else if (one == kChipSunsoft5b) {
          // A register selected and written: tone periods, mostly short,
          // the mixer, volumes and the envelope's level, short envelope
          // periods and new shapes; now and then a select that locks the
          // data port, or a write beside the ports.
          const auto reg = static_cast<uint8_t>(pick(14));
          write(kS5bAddressPort, static_cast<uint8_t>(pick(12) == 0 ? 0x10 | reg : reg));
          uint8_t value = byte();
          if (reg == 11 || (reg < 6 && (reg & 1))) {
            value = static_cast<uint8_t>(value & (pick(4) == 0 ? 0xFF : 0x03));
          }
          if (reg == 12) value = static_cast<uint8_t>(value & (pick(3) == 0 ? 0x01 : 0x00));
          if (pick(16) != 0) write(pick(20) == 0 ? 0xE001 : kS5bDataPort, value);
        } else if (one == kChipMmc5) {
          static constexpr uint16_t kMmc5[] = {0x5000, 0x5002, 0x5003, 0x5004, 0x5006,
                                               0x5007, 0x5010, 0x5011, 0x5015};
          write(kMmc5[pick(9)], byte());
        } else {
          // The data port with auto-increment, into wave RAM or a voice's
          // registers; now and then a voice's frequency set very low.
          if (pick(8) == 0) {
            write(0xF800, static_cast<uint8_t>(0x80 | (0x40 + 8 * pick(8))));
            for (const uint8_t value : {static_cast<uint8_t>(1 + pick(4)), byte(), uint8_t{0},
                                        byte(), static_cast<uint8_t>(byte() & 0xFC)}) {
              write(0x4800, value);
            }
          } else {
            write(0xF800, static_cast<uint8_t>(0x80 | pick(128)));
            for (int n = 1 + static_cast<int>(pick(8)); n > 0; --n) write(0x4800, byte());
          }
        }
        break;
      }
    }
  }
  return events;
}

struct RenderSetup {
  const char* name;
  int chip;
  int rate;  // Hz; at 55000 the countdown leaves its binade and stays in floats
  int bits;
  int channels;
  int smoothing;
  int capacity;  // buffer bytes, taken out whenever they fill up
  bool options;  // some channels disabled, panned and at other volumes
  float clock = kNtscClock;
  bool pal = false;  // the PAL tables and frame step
};

void PrintTo(const RenderSetup& setup, std::ostream* os) { *os << setup.name; }

class SegmentRenderTest : public SoundEngineTest,
                          public ::testing::WithParamInterface<RenderSetup> {
 protected:
  struct Run {
    std::vector<uint8_t> bytes;
    std::vector<int> stalls;
    SoundEngine engine;
    Vrc6Voices vrc6;
    N163Chip n163;
    Vrc7Voices vrc7;
    FdsVoice fds;
    S5bChip s5b;
  };

  Run Play(const std::vector<Event>& events, bool spanBySpan) {
    const RenderSetup& setup = GetParam();
    vrc6Voices = Vrc6Voices{};
    n163Chip = N163Chip{};
    vrc7Voices = Vrc7Voices{};
    fdsVoice = FdsVoice{};
    s5bChip = S5bChip{};
    StartEngine(setup.chip, setup.smoothing);
    SoundSetClocks(setup.pal ? 1 : 0, setup.clock, setup.pal ? 8313.5f : 7457.5f);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
    SoundSetFormat(setup.rate, setup.bits, setup.channels);
    if (setup.options) {
      for (int channel = 0; channel < kMixChannelCount; ++channel) {
        // The noise, the DMC (whose gain then goes too) and some expansion voices.
        sound.ChannelEnable[channel] = channel != 3 && (channel % 4 != 0 || channel == 0);
        sound.ChannelVolume[channel] = static_cast<uint8_t>(255 - 20 * (channel % 7));
        sound.ChannelPan[channel] = static_cast<int8_t>(channel * 29 - 128);
      }
      SoundRebuildTables(-1);
    }
    if (unheardChannel >= 0) sound.ChannelEnable[unheardChannel] = false;
    if (n163Volume != 255) {
      for (int v = 0; v < 8; ++v) sound.ChannelVolume[kChN163First + v] = n163Volume;
      SoundRebuildTables(-1);
    }
    SoundSetBuffer(buffer.data(), setup.capacity);
    renderSpanBySpan = spanBySpan;
    Run run;
    uint32_t cycle = 0;
    auto takeOut = [&] {
      run.bytes.insert(run.bytes.end(), buffer.begin(), buffer.begin() + SoundTakeBytes(1));
    };
    for (const Event& event : events) {
      cycle += event.delay;
      int stall;
      if (event.address == 0) {
        stall = SoundRenderTo(cycle - 3);
      } else if (event.address >= 0x5FF8 && event.address <= 0x5FFF) {
        // A bank switch: the slot the DMC reads from takes another 4 KB.
        SoundSetBankPointer(event.address - 0x5FF8, rom.data() + (event.value & 7) * 0x1000);
        stall = 0;
      } else if (event.read || (event.address == 0x4015 && event.value == 0)) {
        uint8_t value = 0;
        stall = SoundRead(event.address, &value, cycle);
        run.stalls.push_back(value);
      } else {
        stall = SoundWrite(event.address, event.value, cycle);
      }
      run.stalls.push_back(stall);
      cycle += static_cast<uint32_t>(stall);
      // A small buffer is emptied now and then, as a player would, so that
      // it runs full in between and samples are held back.
      if (setup.capacity < 4096 && (run.stalls.size() & 15) == 0 &&
          SoundTakeBytes(0) + 64 > setup.capacity) {
        takeOut();
      }
    }
    run.stalls.push_back(SoundRenderTo(cycle + 50000));
    takeOut();
    renderSpanBySpan = false;
    run.engine = sound;
    run.vrc6 = vrc6Voices;
    run.n163 = n163Chip;
    run.vrc7 = vrc7Voices;
    run.fds = fdsVoice;
    run.s5b = s5bChip;
    return run;
  }

  uint8_t n163Volume = 255;  // the Namco 163 voices' channel volume
  int unheardChannel = -1;   // a channel left out of the mix
};

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST_P(SegmentRenderTest, MatchesTheSpanBySpanLoop) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<Event> events = Script(GetParam().chip, seed * 7919 + GetParam().chip);
    const Run plain = Play(events, true);
    const Run segments = Play(events, false);
    ASSERT_GT(plain.bytes.size(), 1000u);
    ASSERT_EQ(plain.bytes.size(), segments.bytes.size());
    size_t first = 0;
    while (first < plain.bytes.size() && plain.bytes[first] == segments.bytes[first]) ++first;
    EXPECT_EQ(first, plain.bytes.size()) << "first differing byte";
    EXPECT_EQ(plain.stalls, segments.stalls);
    // Every voice's timers, steps, levels and open sums.
    EXPECT_TRUE(SameBytes(plain.engine.square1, segments.engine.square1));
    EXPECT_TRUE(SameBytes(plain.engine.square2, segments.engine.square2));
    EXPECT_TRUE(SameBytes(plain.engine.triangle, segments.engine.triangle));
    EXPECT_TRUE(SameBytes(plain.engine.noise, segments.engine.noise));
    EXPECT_TRUE(SameBytes(plain.engine.dmc, segments.engine.dmc));
    EXPECT_TRUE(SameBytes(plain.engine.mmc5Square1, segments.engine.mmc5Square1));
    EXPECT_TRUE(SameBytes(plain.engine.mmc5Pcm, segments.engine.mmc5Pcm));
    EXPECT_TRUE(SameBytes(plain.vrc6, segments.vrc6));
    EXPECT_TRUE(SameBytes(plain.n163, segments.n163));
    EXPECT_TRUE(SameBytes(plain.vrc7, segments.vrc7));
    EXPECT_TRUE(SameBytes(plain.fds, segments.fds));
    EXPECT_TRUE(SameBytes(plain.s5b, segments.s5b));
    EXPECT_EQ(plain.engine.sampleCountdown, segments.engine.sampleCountdown);
    EXPECT_EQ(plain.engine.frameCountdown, segments.engine.frameCountdown);
    EXPECT_EQ(plain.engine.cyclesInSample, segments.engine.cyclesInSample);
    EXPECT_EQ(plain.engine.sequencerStep, segments.engine.sequencerStep);
  }
}

// Frame steps fall at cycles 7458, 14915 and 22373; a write held back at
// one of them, inside a segment, comes after the step, as in the plain
// loop. With an envelope period of 0 the order decides the volume.
TEST_P(SegmentRenderTest, WritesOnFrameStepsComeAfterThem) {
  const std::vector<Event> events = {
      {1, 0x4015, 0x05}, {1, 0x4000, 0x00},    {1, 0x4002, 0x80},    {1, 0x4003, 0x08},
      {1, 0x4008, 0x81}, {1, 0x400B, 0x08},    {7452, 0x4003, 0x08}, {7457, 0x4000, 0x01},
      {0, 0x4008, 0x83}, {7458, 0x4003, 0x08}, {2627, 0x4002, 0x90}, {15000, 0x4015, 0},
  };
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 250u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_TRUE(SameBytes(plain.engine.square1, segments.engine.square1));
  EXPECT_TRUE(SameBytes(plain.engine.triangle, segments.engine.triangle));
}

// A music driver's period change across a 256 boundary: a one-step sweep
// that a five-step $4017 write clocks at once, around it writes that are
// held back, on both squares, now and then at a frame step.
TEST_P(SegmentRenderTest, FrameCounterWritesClockSweepsAtOnce) {
  std::vector<Event> events = {
      {1, 0x4015, 0x0F}, {1, 0x4000, 0xBF}, {1, 0x4001, 0x08}, {1, 0x4002, 0xF0},
      {1, 0x4003, 0x09}, {1, 0x4004, 0x9F}, {1, 0x4005, 0x08}, {1, 0x4006, 0x10},
      {1, 0x4007, 0x0A}, {1, 0x400C, 0x3F}, {1, 0x400E, 0x05}, {1, 0x400F, 0x08},
  };
  for (uint32_t k = 0; k < 24; ++k) {
    const bool up = (k & 1) == 0;
    const uint16_t base = k % 4 < 2 ? 0x4000 : 0x4004;
    events.push_back(
        {700 + 311 * k, static_cast<uint16_t>(base + 2), up ? uint8_t{0xFF} : uint8_t{0}});
    events.push_back({4, static_cast<uint16_t>(base + 1), up ? uint8_t{0x87} : uint8_t{0x8F}});
    events.push_back({4, 0x4017, k % 3 == 0 ? uint8_t{0x80} : uint8_t{0xC0}});
    events.push_back({4, static_cast<uint16_t>(base + 1), 0x08});
    events.push_back({4, static_cast<uint16_t>(base + 2), static_cast<uint8_t>(0x10 + 8 * k)});
  }
  events.push_back({30000, 0, 0});
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 400u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_TRUE(SameBytes(plain.engine.square1, segments.engine.square1));
  EXPECT_TRUE(SameBytes(plain.engine.square2, segments.engine.square2));
  EXPECT_TRUE(SameBytes(plain.engine.noise, segments.engine.noise));
}

// With smoothing, a glide that ends in a span longer than its step stops
// its timer at 0, so the next glide's first step falls on that glide's
// first cycle; a one-level glide is over there, and the one after it
// starts on time.
TEST_P(SegmentRenderTest, AOneLevelGlideAtItsFirstCycle) {
  const std::vector<Event> events = {
      {1, 0x4011, 0x40},    {20000, 0x4011, 0x41}, {3000, 0x4011, 0x10},
      {9000, 0x4011, 0x11}, {500, 0x4011, 0x30},   {20000, 0, 0},
  };
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 100u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_TRUE(SameBytes(plain.engine.dmc, segments.engine.dmc));
}

// An idle, smoothed DMC glides a level every 100 cycles towards each
// $4011 target; between its writes it walks from step to step, and its
// gainIndex, which attenuates the triangle and noise, moves only at them.
// Each case starts from a DMC at rest on 0x40 under a sounding triangle and
// noise and is rendered both ways.
TEST_P(SegmentRenderTest, GlidesBetweenTheDmcsWrites) {
  const std::vector<Event> start = {{1, 0x4015, 0x0C}, {1, 0x4008, 0x7F}, {1, 0x400A, 0x50},
                                    {1, 0x400B, 0x08}, {1, 0x400C, 0x3F}, {1, 0x400E, 0x03},
                                    {1, 0x400F, 0x08}, {1, 0x4011, 0x40}, {30000, 0, 0}};
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  std::vector<Case> cases;
  {
    // Several writes in each segment, glides long and short, up and down,
    // most cut short by the next write; some write the level it has, or
    // only the rate.
    Case c{"several writes in a segment", {}};
    for (uint32_t k = 0; k < 160; ++k) {
      const auto target = static_cast<uint8_t>((k * 53 + 7) % 128);
      c.events.push_back({150 + (k * 997) % 6000, 0x4011, target});
      if (k % 7 == 3) c.events.push_back({40 + k % 50, 0x4010, static_cast<uint8_t>(k % 16)});
      if (k % 11 == 5) c.events.push_back({k % 3, 0x4011, target});
    }
    cases.push_back(std::move(c));
  }
  {
    // A new target while a glide is under way, at every point of a step:
    // the glide first completes, then the next one starts on its timer.
    Case c{"a write during a glide", {}};
    for (uint32_t k = 0; k < 120; ++k) {
      c.events.push_back({20000, 0x4011, static_cast<uint8_t>(k & 1 ? 0x70 : 0x08)});
      c.events.push_back({1500 + k, 0x4011, static_cast<uint8_t>(k & 1 ? 0x10 : 0x60)});
    }
    c.events.push_back({30000, 0, 0});
    cases.push_back(std::move(c));
  }
  {
    // A glide of three levels whose last step falls a cycle later each
    // time, so that it meets a sample's close, and then a square's write,
    // exactly: its timer runs on to the end of the span it ends in.
    Case c{"reaching the target mid-span and at a span's end", {}};
    c.events.push_back({1, 0x4015, 0x0D});
    c.events.push_back({1, 0x4000, 0xBF});
    c.events.push_back({1, 0x4003, 0x08});
    for (uint32_t k = 0; k < 100; ++k) {
      c.events.push_back({9000 + k, 0x4011, static_cast<uint8_t>(k & 1 ? 0x40 : 0x43)});
      c.events.push_back({250 + k % 50, 0x4002, static_cast<uint8_t>(k)});
    }
    c.events.push_back({30000, 0, 0});
    cases.push_back(std::move(c));
  }
  {
    // The DMC started while it glides: it plays its 17 bytes from the
    // level reached, stops, and glides on to the target it was given.
    Case c{"the DMC starting while it glides", {}};
    for (uint32_t k = 0; k < 24; ++k) {
      c.events.push_back({4, 0x4010, static_cast<uint8_t>(8 + k % 8)});
      c.events.push_back({4, 0x4012, static_cast<uint8_t>(k)});
      c.events.push_back({4, 0x4013, 0x01});
      c.events.push_back({4, 0x4011, static_cast<uint8_t>(k & 1 ? 0x7F : 0x00)});
      c.events.push_back({900 + 77 * k, 0x4015, 0x1C});
      c.events.push_back({25000, 0x4011, static_cast<uint8_t>(0x20 + 3 * k)});
      c.events.push_back({20000, 0, 0});
    }
    cases.push_back(std::move(c));
  }
  {
    // Writes every few samples, as a program playing samples through
    // $4011 makes them, then sparse ones again, with runs in between of
    // stretches a few steps long.
    Case c{"dense writes and sparse ones", {}};
    for (uint32_t k = 0; k < 3000; ++k) {
      const bool dense = (k / 500) % 2 == 0;
      const uint32_t delay = dense ? 20 + (k * 13) % 90 : 300 + (k * 131) % 1800;
      c.events.push_back({delay, 0x4011, static_cast<uint8_t>((k * 29) % 128)});
    }
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Event> events = start;
    events.insert(events.end(), c.events.begin(), c.events.end());
    events.push_back({40000, 0, 0});
    const Run plain = Play(events, true);
    const Run segments = Play(events, false);
    ASSERT_GT(plain.bytes.size(), 2000u);
    EXPECT_EQ(plain.bytes, segments.bytes);
    EXPECT_EQ(plain.stalls, segments.stalls);
    EXPECT_TRUE(SameBytes(plain.engine.dmc, segments.engine.dmc));
  }
}

class Vrc7SegmentRenderTest : public SegmentRenderTest {};

// A VRC7 whose channels are all at rest (never keyed since the reset, or
// released and faded to silence) only counts its samples, in both render
// loops, until a key-on. Against it, the same writes with channel 5 holding
// a note throughout (left out of the mix), so that every sample is computed
// in full: the other channels must sound the same. The custom patch's
// tremolo, vibrato and rates make the counter's position audible. A reset
// comes while a note sounds: like every write, it is heard from the next
// chip sample on in both loops.
TEST_P(Vrc7SegmentRenderTest, AChipAtRestOnlyCountsItsSamples) {
  auto events = [](bool keepAwake) {
    std::vector<Event> e;
    auto reg = [&](uint32_t delay, uint8_t r, uint8_t v) {
      e.push_back({delay, 0x9010, r});
      e.push_back({6, 0x9030, v});
    };
    // Channel 5's held flute, at no cost of time to the other writes; at
    // rest, the same writes to channel 6, which is not wired out, so that
    // both runs take their samples out alike.
    auto wake = [&] {
      const int channel = keepAwake ? 5 : 6;
      for (const int group : {0x30, 0x10, 0x20}) {
        e.push_back({0, 0x9010, static_cast<uint8_t>(group + channel)});
        e.push_back({0, 0x9030, static_cast<uint8_t>(group == 0x30 ? 0x40 : 0x18)});
      }
    };
    // Neither operator holds: after a key-off both fade to silence.
    auto patch = [&] {
      for (const auto& [r, v] : {std::pair{0x00, 0xC1},
                                 {0x01, 0xC1},
                                 {0x02, 0x12},
                                 {0x03, 0x05},
                                 {0x04, 0xF3},
                                 {0x05, 0xF4},
                                 {0x06, 0x2F},
                                 {0x07, 0x24}}) {
        reg(30, static_cast<uint8_t>(r), static_cast<uint8_t>(v));
      }
    };
    e.push_back({1, 0x4015, 0x00});
    wake();
    // At rest, written but not keyed.
    reg(40000, 0x10, 0x40);
    patch();
    reg(30000, 0x30, 0x02);
    reg(7, 0x11, 0x90);
    reg(7, 0x31, 0x05);
    // Two notes, released and left to fade out, then one again.
    reg(25000, 0x20, 0x1B);
    reg(20000, 0x21, 0x17);
    reg(15000, 0x20, 0x0B);
    reg(40, 0x21, 0x07);
    reg(700000, 0x10, 0x60);
    reg(3001, 0x20, 0x19);
    // The reset, then rest again until a note.
    e.push_back({30000, 0xE000, 0x40});
    e.push_back({3000, 0xE000, 0x00});
    wake();
    reg(70001, 0x10, 0x80);
    patch();
    reg(9, 0x30, 0x01);
    reg(9003, 0x20, 0x1D);
    e.push_back({40000, 0, 0});
    return e;
  };
  unheardChannel = kChVrc7First + 5;
  const Run awake = Play(events(true), false);
  for (const bool spanBySpan : {false, true}) {
    SCOPED_TRACE(spanBySpan ? "span by span" : "segments");
    const Run resting = Play(events(false), spanBySpan);
    ASSERT_GT(resting.bytes.size(), 1000u);
    EXPECT_EQ(resting.bytes, awake.bytes);
    const Vrc7Chip& a = awake.vrc7.chip;
    const Vrc7Chip& r = resting.vrc7.chip;
    EXPECT_EQ(r.counter, a.counter);
    EXPECT_EQ(r.tremoloPosition, a.tremoloPosition);
    EXPECT_EQ(r.cyclesToTick, a.cyclesToTick);
    EXPECT_EQ(r.tickFraction, a.tickFraction);
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(r.channel[k].carrier.level, a.channel[k].carrier.level);
      EXPECT_EQ(r.channel[k].carrier.phase, a.channel[k].carrier.phase);
      EXPECT_EQ(r.channel[k].modulator.level, a.channel[k].modulator.level);
      EXPECT_EQ(r.channel[k].output, a.channel[k].output);
    }
  }
}

// While the DMC plays, other voices' writes are held back with the stall
// of the fetches before them: bursts of square writes a few cycles apart
// over short samples at several rates, each sample running out amid the
// burst, where the DMC, smoothed, then glides to its last $4011 level; a
// read, a render short of the last write, bank switches under the sample,
// and a new target after each.
TEST_P(SegmentRenderTest, WritesHeldBackWhileTheDmcPlays) {
  std::vector<Event> events = {{1, 0x4015, 0x01}, {1, 0x4000, 0xBF}, {1, 0x4003, 0x08}};
  for (uint32_t k = 0; k < 8; ++k) {
    events.push_back({4, 0x4011, static_cast<uint8_t>(0x08 + 0x0F * k)});
    events.push_back({4, 0x4010, static_cast<uint8_t>((k & 1 ? 0x40 : 0) | (15 - 2 * k))});
    events.push_back({4, 0x4012, static_cast<uint8_t>(k)});
    events.push_back({4, 0x4013, static_cast<uint8_t>(k)});
    events.push_back({4, 0x4015, 0x11});
    for (uint32_t n = 0; n < 400; ++n) {
      events.push_back({5 + (n * 7 + k) % 29, static_cast<uint16_t>(n % 3 ? 0x4002 : 0x400E),
                        static_cast<uint8_t>(n * 13)});
      if (n % 97 == 0) events.push_back({3, 0x4015, 0});
      if (n % 131 == 0) events.push_back({2, 0, 0});
      if (n % 61 == 0) events.push_back({1, static_cast<uint16_t>(0x5FFC + n % 4), uint8_t(n)});
    }
    if (k & 1) events.push_back({4, 0x4015, 0x01});  // the looping ones stopped
    events.push_back({300, 0x4011, static_cast<uint8_t>(0x70 - 0x0D * k)});
    events.push_back({2000, 0x4002, 0x40});
  }
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 400u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_EQ(plain.stalls, segments.stalls);
  EXPECT_TRUE(SameBytes(plain.engine.dmc, segments.engine.dmc));
  EXPECT_TRUE(SameBytes(plain.engine.square1, segments.engine.square1));
  EXPECT_TRUE(SameBytes(plain.engine.noise, segments.engine.noise));
}

// A 17-byte sample ends, and the smoothed DMC glides back to its $4011
// level from the start of the plain loop's next span. The first write after
// the end renders the fetches and then the cycles they take; where no
// sample closes between the last fetch and the write, the span in which the
// sample ends stops at the write's cycle, not at the cycles after it where
// the write lands. The write falls a cycle later each time.
TEST_P(SegmentRenderTest, AGlideAfterTheSampleEndsBeforeAWrite) {
  std::vector<Event> events = {{1, 0x4015, 0x01}, {1, 0x4000, 0xBF}, {1, 0x4003, 0x08}};
  for (uint32_t k = 0; k < 200; ++k) {
    for (const Event& event : std::vector<Event>{{4, 0x4011, 0x40},
                                                 {4, 0x4010, 0x0F},
                                                 {4, 0x4012, 0x00},
                                                 {4, 0x4013, 0x01},
                                                 {3000, 0x4015, 0x11},
                                                 {7345 + k, 0x4002, 0x20},
                                                 {2000, 0x4011, 0x30},
                                                 {2000, 0x4002, 0x30}}) {
      events.push_back(event);
    }
  }
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 400u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_EQ(plain.stalls, segments.stalls);
  EXPECT_TRUE(SameBytes(plain.engine.dmc, segments.engine.dmc));
}

// A playing DMC that no write of its own changes runs through a segment
// from one timer expiry to the next rather than span by span: a sample at
// each rate, looping or ending, under the triangle and noise it attenuates,
// amid bursts of other voices' writes and long stretches without any; it
// starts from either end of its range, where the level stops at the edge.
TEST_P(SegmentRenderTest, APlayingDmcFromExpiryToExpiry) {
  std::vector<Event> events = {{1, 0x4015, 0x0D}, {1, 0x4008, 0x7F}, {1, 0x400A, 0x40},
                               {1, 0x400B, 0x08}, {1, 0x400C, 0x3F}, {1, 0x400E, 0x02},
                               {1, 0x400F, 0x08}, {1, 0x4000, 0xBF}, {1, 0x4003, 0x08}};
  for (uint32_t k = 0; k < 32; ++k) {
    const uint32_t rate = k % 16;
    const bool loop = k >= 16;
    events.push_back({4, 0x4011, static_cast<uint8_t>(k & 1 ? 0x7F : 0x00)});
    events.push_back({4, 0x4010, static_cast<uint8_t>((loop ? 0x40 : 0) | rate)});
    events.push_back({4, 0x4012, static_cast<uint8_t>(3 * k)});
    events.push_back({4, 0x4013, static_cast<uint8_t>(rate / 4)});
    events.push_back({4, 0x4015, 0x1D});
    for (uint32_t frame = 0; frame < 4; ++frame) {
      for (uint32_t n = 0; n < 12; ++n) {
        static constexpr uint16_t kOthers[] = {0x4002, 0x400A, 0x400E, 0x4000};
        events.push_back({5 + (n * 11 + k) % 23, kOthers[n % 4],
                          static_cast<uint8_t>(n % 4 == 2 ? (k + n) % 5 : 0x30 + n * 7)});
      }
      events.push_back({7000 + 37 * k, 0x4002, static_cast<uint8_t>(frame * 50)});
    }
    if (loop) events.push_back({4, 0x4015, 0x0D});
  }
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 3000u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_EQ(plain.stalls, segments.stalls);
  EXPECT_TRUE(SameBytes(plain.engine.dmc, segments.engine.dmc));
  EXPECT_TRUE(SameBytes(plain.engine.triangle, segments.engine.triangle));
  EXPECT_TRUE(SameBytes(plain.engine.noise, segments.engine.noise));
}

// A short-period noise counts its sounding cycles sample by sample: in
// long mode from its register's place on the 32767-step sequence, through
// the sequence's end into its start again at the shortest periods, and in
// short mode from bits generated ahead; its volume, period and mode
// rewritten amid bursts of other writes, and now and then the channel
// switched off and on.
TEST_P(SegmentRenderTest, AShortNoiseAllAlongItsSequence) {
  std::vector<Event> events = {{1, 0x4015, 0x0F}, {1, 0x400C, 0x3F}, {1, 0x400F, 0x08},
                               {1, 0x4008, 0x7F}, {1, 0x400A, 0x60}, {1, 0x400B, 0x08}};
  for (uint32_t k = 0; k < 48; ++k) {
    // The last stretch in long mode at the shortest period, so that the
    // register is compared as a run of it leaves it.
    const auto period = static_cast<uint8_t>(7 - k % 8);
    const bool shortMode = k % 3 == 1;
    events.push_back({4, 0x400E, static_cast<uint8_t>((shortMode ? 0x80 : 0) | period)});
    events.push_back({4, 0x400C, static_cast<uint8_t>(0x30 | (15 - k % 16))});
    if (k % 11 == 5) events.push_back({4, 0x4015, 0x07});
    events.push_back({4, 0x4015, 0x0F});
    events.push_back({4, 0x400F, 0x08});
    for (uint32_t frame = 0; frame < 3; ++frame) {
      for (uint32_t n = 0; n < 10; ++n) {
        events.push_back({5 + (n * 13 + k) % 29, static_cast<uint16_t>(n % 2 ? 0x4002 : 0x400A),
                          static_cast<uint8_t>(0x20 + n * 9 + k)});
      }
      events.push_back({9000 + 53 * k, 0x400C, static_cast<uint8_t>(0x30 | (k + frame) % 16)});
    }
  }
  const Run plain = Play(events, true);
  const Run segments = Play(events, false);
  ASSERT_GT(plain.bytes.size(), 3000u);
  EXPECT_EQ(plain.bytes, segments.bytes);
  EXPECT_TRUE(SameBytes(plain.engine.noise, segments.engine.noise));
  EXPECT_TRUE(SameBytes(plain.engine.triangle, segments.engine.triangle));
}

class N163SegmentRenderTest : public SegmentRenderTest {
 protected:
  // Both ways render events to the same bytes, more than least of them,
  // and leave the chip the same.
  void ExpectTheSame(const std::vector<Event>& events, size_t least) {
    const Run plain = Play(events, true);
    const Run segments = Play(events, false);
    ASSERT_GT(plain.bytes.size(), least);
    EXPECT_EQ(plain.bytes, segments.bytes);
    EXPECT_TRUE(SameBytes(plain.n163, segments.n163));
  }
};

// The wave RAM's first bytes, from address 0, of many levels.
std::vector<Event> WaveBytes(int count) {
  std::vector<Event> events = {{1, 0xF800, 0x80}};
  for (int i = 0; i < count; ++i) {
    events.push_back({4, 0x4800, static_cast<uint8_t>(i * 0x3B + 0x1F)});
  }
  return events;
}

// Voice 7 alone, a step every 100 cycles, a 32-sample wave at 0.
void AddVoice7(std::vector<Event>& events) {
  events.push_back({4, 0xF800, 0xF8});
  for (const int value : {0x66, 0x00, 0x26, 0x00, 0xE0, 0x00, 0x00, 0x0F}) {
    events.push_back({4, 0x4800, static_cast<uint8_t>(value)});
  }
}

// A voice whose wave is shortened under it stands past the new end until its
// next step, which takes it back to the start: to 16 samples at about
// position 20, then to 4, with writes of another voice's registers cutting
// its spans in between.
TEST_P(N163SegmentRenderTest, AWaveShortenedUnderTheVoice) {
  std::vector<Event> events = WaveBytes(16);
  AddVoice7(events);
  for (const int length : {0xF0, 0xFC}) {
    events.push_back({2000, 0xF800, 0x7C});
    events.push_back({4, 0x4800, static_cast<uint8_t>(length)});
    for (uint32_t n = 0; n < 20; ++n) {
      events.push_back({1400, 0xF800, 0x70});
      events.push_back({4, 0x4800, static_cast<uint8_t>(n)});
    }
  }
  ExpectTheSame(events, 200);
}

// A music driver writes every register of its voices each frame, most
// often the same values again: voices go on through such writes, and stop
// at those that change something (a new volume every third frame, a new
// frequency every fifth, a wave byte every seventh), as they must.
TEST_P(N163SegmentRenderTest, AFrameOfRegistersWrittenAgain) {
  std::vector<Event> events = WaveBytes(32);
  for (int frame = 0; frame < 24; ++frame) {
    for (int v = 6; v < 8; ++v) {
      const auto frequency = static_cast<uint8_t>(0x40 + 0x31 * v + (frame / 5) * 9);
      const auto volume = static_cast<uint8_t>(0x10 | (15 - frame / 3));
      events.push_back(
          {frame == 0 ? 4u : 700u, 0xF800, static_cast<uint8_t>(0x80 | (8 * v + 0x40))});
      for (const uint8_t value : {frequency, uint8_t{0}, uint8_t{0x26}, uint8_t{0}, uint8_t{0xE0},
                                  uint8_t{0}, static_cast<uint8_t>(8 * v), volume}) {
        events.push_back({4, 0x4800, value});
      }
    }
    events.push_back({4, 0xF800, static_cast<uint8_t>(0x80 | (frame % 32))});
    events.push_back({4, 0x4800, static_cast<uint8_t>((frame % 32) * 0x3B + 0x1F + frame / 7)});
    events.push_back({29781 - 1440, 0, 0});  // the rest of the frame, rendered
  }
  ExpectTheSame(events, 1000);
}

// The same writes at another channel volume: the voices' levels change
// while their waves' samples stay as they were.
TEST_P(N163SegmentRenderTest, TheSameWavesAtAnotherChannelVolume) {
  std::vector<Event> events = WaveBytes(16);
  AddVoice7(events);
  events.push_back({60000, 0, 0});
  for (const uint8_t volume : {uint8_t{255}, uint8_t{100}, uint8_t{255}}) {
    SCOPED_TRACE(int{volume});
    n163Volume = volume;
    ExpectTheSame(events, 200);
  }
}

// Four voices stepping every 50 to 200 cycles, longer than a sample, through
// a long burst of writes that change nothing (address writes, and data
// writes of the byte already there) every 3 to 70 cycles: every voice walks
// on through them, and many of its steps fall in samples that they cut,
// some just before or after a step, some at a close.
TEST_P(N163SegmentRenderTest, StepsInSamplesCutByWritesThatChangeNothing) {
  std::vector<Event> events = WaveBytes(16);
  const uint32_t frequencies[4] = {0x0F123, 0x0A987, 0x07654, 0x12345};
  for (int v = 4; v < 8; ++v) {
    const uint32_t f = frequencies[v - 4];
    const auto waveStart = static_cast<uint8_t>(v == 5 ? 8 : 0);  // voice 5: 16 samples at 8
    const auto lengthBits = static_cast<uint8_t>(v == 5 ? 0xF0 : 0xE0);
    const auto volume = static_cast<uint8_t>(v == 7 ? 0x3F : 0x08 + v);  // four voices
    events.push_back({4, 0xF800, static_cast<uint8_t>(0x80 | (8 * v + 0x40))});
    for (const uint8_t value :
         {static_cast<uint8_t>(f & 0xFF), uint8_t{0}, static_cast<uint8_t>((f >> 8) & 0xFF),
          uint8_t{0}, static_cast<uint8_t>(lengthBits | (f >> 16)), uint8_t{0}, waveStart,
          volume}) {
      events.push_back({4, 0x4800, value});
    }
  }
  uint32_t seed = 12345;
  const auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int i = 0; i < 1500; ++i) {
    const uint32_t delay = 3 + next(68);
    const auto byte = static_cast<uint8_t>(next(16));
    if (next(3) == 0) {
      events.push_back({delay, 0xF800, byte});  // no auto-increment
      events.push_back({3 + next(20), 0x4800, static_cast<uint8_t>(byte * 0x3B + 0x1F)});
    } else {
      events.push_back({delay, 0xF800, static_cast<uint8_t>(byte | 0x40)});
    }
  }
  events.push_back({20000, 0, 0});
  ExpectTheSame(events, 400);
}

// A voice that sounds nothing lets the writes of its wave's bytes pass it
// by, and sounds from the write that starts it: its frequency, once the
// voice count includes it, or the count, once its frequency is there.
TEST_P(N163SegmentRenderTest, ASilentVoiceStartsAfterWritesOfItsWave) {
  struct Start {
    const char* name;
    bool countFirst;  // the count raised at the start, the frequency written later
  };
  for (const Start start : {Start{"by its frequency", true}, Start{"by the voice count", false}}) {
    SCOPED_TRACE(start.name);
    std::vector<Event> events = WaveBytes(16);
    AddVoice7(events);
    const auto writeRegister = [&](uint32_t delay, uint8_t address, uint8_t value) {
      events.push_back({delay, 0xF800, address});
      events.push_back({4, 0x4800, value});
    };
    const auto writeFrequency = [&](uint32_t delay) {
      writeRegister(delay, 0x70, 0x9A);
      writeRegister(4, 0x72, 0x31);
    };
    const auto raiseCount = [&](uint32_t delay) { writeRegister(delay, 0x7F, 0x1F); };
    // Voice 6: a 32-sample wave at 0 and a volume, silent until both its
    // frequency and the count are there.
    writeRegister(4, 0x74, 0xE0);
    writeRegister(4, 0x76, 0x00);
    writeRegister(4, 0x77, 0x0A);
    start.countFirst ? raiseCount(4) : writeFrequency(4);
    for (int n = 0; n < 12; ++n) {
      writeRegister(n == 0 ? 3000 : 350, static_cast<uint8_t>(n),
                    static_cast<uint8_t>(n * 0x47 + 0x13));
    }
    start.countFirst ? writeFrequency(500) : raiseCount(500);
    for (int n = 0; n < 12; ++n) {
      writeRegister(350, static_cast<uint8_t>(n + 2), static_cast<uint8_t>(n * 0x29 + 0x05));
    }
    events.push_back({20000, 0, 0});
    ExpectTheSame(events, 200);
  }
}

const RenderSetup kVrc7Setups[] = {
    RenderSetup{"Vrc7", kChipVrc7, 44100, 16, 1, 1, 1 << 20, false},
    RenderSetup{"Vrc7StereoOptions", kChipVrc7, 44100, 16, 2, 0, 1 << 20, true},
    RenderSetup{"Vrc7SmallBuffer3000Hz", kChipVrc7, 3000, 16, 1, 0, 700, false},
    // 33.44 CPU cycles a chip sample.
    RenderSetup{"Vrc7PalClock", kChipVrc7, 44100, 16, 1, 1, 1 << 20, false, 1662607.0f},
};

const RenderSetup kN163Setups[] = {
    RenderSetup{"N163", kChipN163, 44100, 16, 1, 1, 1 << 20, false},
    RenderSetup{"N163StereoSmallBuffer", kChipN163, 44100, 16, 2, 1, 700, true},
    // Spans too long for exact products; waits too long for exact timers.
    RenderSetup{"N163At3000Hz", kChipN163, 3000, 16, 1, 0, 1 << 20, false},
    RenderSetup{"N163FastClock", kChipN163, 44100, 16, 1, 0, 1 << 20, false, 8 * kNtscClock},
    RenderSetup{"N163Pal", kChipN163, 44100, 16, 1, 1, 1 << 20, false, 1662607.0f, true},
};

std::vector<RenderSetup> AllSetups() {
  std::vector<RenderSetup> setups = {
      RenderSetup{"Apu", kChipNone, 44100, 16, 1, 0, 1 << 20, false},
      RenderSetup{"ApuSmoothed", kChipNone, 44100, 16, 1, 1, 1 << 20, false},
      RenderSetup{"ApuStereo8BitOptions", kChipNone, 44100, 8, 2, 1, 1 << 20, true},
      RenderSetup{"ApuSmallBuffer", kChipNone, 44100, 16, 1, 1, 300, false},
      RenderSetup{"Apu55000Hz", kChipNone, 55000, 16, 1, 1, 1 << 20, false},
      RenderSetup{"Apu96000HzStereo", kChipNone, 96000, 16, 2, 1, 1 << 20, false},
      // Samples longer than a glide step: a glide can end a whole span early.
      RenderSetup{"ApuSmoothed11025Hz", kChipNone, 11025, 16, 1, 1, 1 << 20, false},
      RenderSetup{"ApuSmoothed8000HzStereo", kChipNone, 8000, 16, 2, 1, 1 << 20, false},
      // Samples longer than a one-byte DMC sample at its fastest rate.
      RenderSetup{"ApuSmoothed3000Hz", kChipNone, 3000, 16, 1, 1, 1 << 20, false},
      RenderSetup{"Mmc5Smoothed8000Hz", kChipMmc5, 8000, 16, 1, 1, 1 << 20, false},
      RenderSetup{"ApuPal", kChipNone, 44100, 16, 1, 1, 1 << 20, false, 1662607.0f, true},
      RenderSetup{"Vrc6Pal", kChipVrc6, 44100, 16, 1, 0, 1 << 20, false, 1662607.0f, true},
      RenderSetup{"Vrc6", kChipVrc6, 44100, 16, 1, 1, 1 << 20, false},
      RenderSetup{"Vrc6StereoOptions", kChipVrc6, 44100, 16, 2, 0, 1 << 20, true},
      RenderSetup{"S5b", kChipSunsoft5b, 44100, 16, 1, 1, 1 << 20, false},
      RenderSetup{"S5bStereoOptions", kChipSunsoft5b, 44100, 16, 2, 0, 1 << 20, true},
      RenderSetup{"S5bSmallBuffer3000Hz", kChipSunsoft5b, 3000, 16, 1, 0, 700, false},
      RenderSetup{"S5bPal", kChipSunsoft5b, 44100, 8, 1, 0, 1 << 20, false, 1662607.0f, true},
      RenderSetup{"Mmc5", kChipMmc5, 44100, 16, 1, 1, 1 << 20, false},
      RenderSetup{"Mmc5Mono8BitOptions", kChipMmc5, 44100, 8, 1, 0, 1 << 20, true},
      RenderSetup{"Fds", kChipFds, 44100, 16, 1, 1, 1 << 20, false},
      RenderSetup{"FdsStereoOptions", kChipFds, 44100, 16, 2, 0, 1 << 20, true},
      RenderSetup{"FdsSmallBuffer8Bit", kChipFds, 44100, 8, 1, 0, 500, false},
      RenderSetup{"FdsAt3000Hz", kChipFds, 3000, 16, 1, 0, 1 << 20, false},
      // Several chips at once, every one of them, and the two that share $E000.
      RenderSetup{"AllChips", 0x3F, 44100, 16, 1, 1, 1 << 20, false},
      RenderSetup{"AllChipsStereoOptions", 0x3F, 44100, 16, 2, 0, 1 << 20, true},
      RenderSetup{"AllChipsSmallBuffer3000Hz", 0x3F, 3000, 16, 1, 0, 700, false},
      RenderSetup{"Vrc7And5bPal", 0x22, 44100, 16, 1, 1, 1 << 20, false, 1662607.0f, true}};
  setups.insert(setups.end(), std::begin(kVrc7Setups), std::end(kVrc7Setups));
  setups.insert(setups.end(), std::begin(kN163Setups), std::end(kN163Setups));
  return setups;
}

std::string SetupName(const ::testing::TestParamInfo<RenderSetup>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Setups, SegmentRenderTest, ::testing::ValuesIn(AllSetups()), SetupName);
INSTANTIATE_TEST_SUITE_P(Setups, Vrc7SegmentRenderTest, ::testing::ValuesIn(kVrc7Setups),
                         SetupName);
INSTANTIATE_TEST_SUITE_P(Setups, N163SegmentRenderTest, ::testing::ValuesIn(kN163Setups),
                         SetupName);

}  // namespace
}  // namespace brimtone::test
