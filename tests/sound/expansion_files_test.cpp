// NSF files with expansion voices, run as the play thread runs a file: the
// project's demos and, when the shared folder is there, a file of another
// author's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "sound/fds/fds_voice.h"
#include "sound/n163/n163_chip.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6_voices.h"
#include "sound/vrc7/vrc7_voices.h"
#include "support/pcm.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

using test::Fundamental;

constexpr int kRate = 44100;
constexpr int kFramesPerStep = 8;
constexpr int kSongFrames = 32 * kFramesPerStep;

// Equal temperament, A4 = 440 Hz; note 0 is A4.
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// The samples of one frame and what the code last wrote.
struct FrameOutput {
  std::vector<int16_t> samples;  // 16-bit mono
  Vrc6Voices vrc6;
  uint32_t n163Frequency;  // Namco 163 voice 7
  uint8_t n163Volume, n163Length, n163Voices;
  Vrc7Channel vrc7[kVrc7Channels];
  uint8_t vrc7Custom[8];
  uint16_t fdsPitch;  // as bent
  uint8_t fdsVolume, fdsMaster, fdsHalted;
  uint8_t s5bRegisters[16];
};

// Loads the file and plays frames through the play thread's frame loop, one
// 1570-byte buffer each, with the mixing channels for which heard(channel)
// holds alone heard.
template <typename Heard>
std::vector<FrameOutput> PlayChannels(const std::string& path, int frames, Heard heard) {
  test::RecordingHost host;
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  if (!machine.loaded) return {};
  // Voice state that SoundReset keeps starts as at program start.
  vrc6Voices = {};
  n163Chip = {};
  vrc7Voices = {};
  SoundInit();
  SoundSetOutputOptions(1.5f, 1, 0);
  for (int channel = 0; channel < kMixChannelCount; ++channel) {
    sound.ChannelEnable[channel] = heard(channel);
  }
  // The engine's own levels, without the output filter.
  FrameSetOutput({OutputFilter::kNone});
  FramePlaySetup();
  FrameSetOutput({});  // taken by the setup: the next play has the default again

  std::vector<FrameOutput> out;
  std::vector<uint8_t> buffer(kBufferBytes);
  for (int frame = 0; frame < frames; ++frame) {
    FrameRun(buffer.data(), kBufferBytes);
    const int bytes = FrameEnd();
    FrameOutput& frameOut = out.emplace_back();
    for (int i = 0; i + 1 < bytes; i += 2) {
      frameOut.samples.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
    frameOut.vrc6 = vrc6Voices;
    frameOut.n163Frequency = n163Chip.frequency[7];
    frameOut.n163Volume = n163Chip.volume[7];
    frameOut.n163Length = n163Chip.waveLength[7];
    frameOut.n163Voices = static_cast<uint8_t>(n163Chip.voiceCountMinusOne + 1);
    std::copy(std::begin(vrc7Voices.chip.channel), std::end(vrc7Voices.chip.channel),
              frameOut.vrc7);
    std::copy(std::begin(vrc7Voices.chip.custom), std::end(vrc7Voices.chip.custom),
              frameOut.vrc7Custom);
    frameOut.fdsPitch = fdsVoice.pitch;
    frameOut.fdsVolume = fdsVoice.outVolume;
    frameOut.fdsMaster = fdsVoice.master;
    frameOut.fdsHalted = fdsVoice.waveHalt;
    std::copy(std::begin(s5bChip.regs), std::end(s5bChip.regs), frameOut.s5bRegisters);
  }
  return out;
}

// With a channel alone given, only that mixing channel is heard, and with
// one muted, all but that one.
std::vector<FrameOutput> PlayFile(const std::string& path, int frames, int alone = -1,
                                  int muted = -1) {
  return PlayChannels(path, frames, [alone, muted](int channel) {
    return (alone < 0 || channel == alone) && channel != muted;
  });
}

// The samples of frames [from, to), one after another.
std::vector<int16_t> SamplesOf(const std::vector<FrameOutput>& output, size_t from, size_t to) {
  std::vector<int16_t> samples;
  for (size_t f = from; f < to; ++f) {
    samples.insert(samples.end(), output[f].samples.begin(), output[f].samples.end());
  }
  return samples;
}

double Cents(double frequency, double reference) {
  return 1200.0 * std::log2(frequency / reference);
}

// Power of one frequency over the samples (Goertzel, Hann window against the
// leakage of the squares' strong partials).
double Power(const std::vector<int16_t>& samples, double frequency) {
  const double pi = std::acos(-1.0);
  const double coefficient = 2.0 * std::cos(2.0 * pi * frequency / kRate);
  const auto n = static_cast<double>(samples.size());
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / n);
    const double s0 = samples[i] * window + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / n;
}

// Frequency of a rising ramp, of whatever height: each cycle ends in the
// one fall of the waveform.
double RampFrequency(const std::vector<int16_t>& samples) {
  size_t first = 0, last = 0;
  int falls = 0;
  for (size_t i = 2; i < samples.size(); ++i) {
    if (samples[i] < samples[i - 1] && samples[i - 1] >= samples[i - 2]) {
      if (falls == 0) first = i;
      last = i;
      ++falls;
    }
  }
  return falls < 2 ? 0
                   : (falls - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
}

TEST(ExpansionDemos, EveryVoiceSoundsItsNoteAndTheSongLoops) {
  // Steps where no voice's note is a strong partial of another's.
  struct Case {
    const char* file;
    uint8_t expansion;
    int step;
    std::vector<int> notes;   // sounding in that step
    std::vector<int> absent;  // clear of every note and its strong partials
  } cases[] = {
      // Lead D5, pulse 2 A3, sawtooth F3, bass C3.
      {"vrc6_demo.nsf", 1, 10, {5, -12, -16, -21}, {-7, -10, 2}},
      // Lead C5, square 2 G4, bass G2.
      {"mmc5_demo.nsf", 8, 10, {3, -2, -26}, {-4, -9, 7}},
      // Lead D5, voice 6 F4, bass D3.
      {"n163_demo.nsf", 16, 0, {5, -4, -19}, {-2, 1, 3}},
      // Lead F5, FM channel 1 B3, channel 2 G4, bass D3.
      {"vrc7_demo.nsf", 2, 10, {8, -10, -2, -19}, {4, -6, 1}},
      // Lead E5, bass C3.
      {"fds_demo.nsf", 4, 4, {7, -21}, {0, -4, 2}},
      // Tune E5, chord C4, pluck E4, bass C3.
      {"s5b_demo.nsf", 32, 9, {7, -9, -5, -21}, {-13, -3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int frames = 2 * kSongFrames;
    const std::vector<FrameOutput> output = PlayFile(test::DemoPath(c.file), frames);
    ASSERT_EQ(output.size(), static_cast<size_t>(frames)) << "demo not loaded";
    EXPECT_EQ(machine.header.expansion, c.expansion);
    // PLAY call 1 starts step 0 in frame 1; the step comes again a song later.
    // Its first frame holds the lead's attack.
    for (int start : {2 + c.step * kFramesPerStep, 2 + c.step * kFramesPerStep + kSongFrames}) {
      SCOPED_TRACE(start);
      const std::vector<int16_t> step = SamplesOf(output, static_cast<size_t>(start),
                                                  static_cast<size_t>(start + kFramesPerStep - 1));
      double quietest = 1e300, loudestAbsent = 0;
      for (int note : c.notes) quietest = std::min(quietest, Power(step, Note(note)));
      for (int note : c.absent) loudestAbsent = std::max(loudestAbsent, Power(step, Note(note)));
      EXPECT_GT(quietest, 20 * loudestAbsent);
    }
  }
}

// The FDS lead heard alone holds each note at its pitch, G5 for four steps
// from step 20 as its volume decays; and with it muted the song sounds
// otherwise for nearly every frame.
TEST(ExpansionDemos, FdsLeadHoldsItsPitchAndSoundsAllSongLong) {
  const std::string path = test::DemoPath("fds_demo.nsf");
  const std::vector<FrameOutput> lead = PlayFile(path, kSongFrames + 2, kChFds);
  ASSERT_EQ(lead.size(), static_cast<size_t>(kSongFrames + 2));
  struct Held {
    int step, steps, semitones;
  } notes[] = {{0, 2, 3},  {2, 2, 5},  {4, 2, 7},   {6, 2, 3},
               {16, 2, 7}, {18, 2, 8}, {20, 4, 10}, {28, 3, 10}};
  for (const Held& note : notes) {
    SCOPED_TRACE(note.step);
    // From the frame after the note starts to the frame before the next.
    const int first = 2 + note.step * kFramesPerStep + 1;
    const std::vector<int16_t> samples =
        SamplesOf(lead, static_cast<size_t>(first),
                  static_cast<size_t>(first + note.steps * kFramesPerStep - 2));
    EXPECT_LT(std::abs(Cents(Fundamental(samples), Note(note.semitones))), 5.0);
  }
  const std::vector<FrameOutput> all = PlayFile(path, kSongFrames);
  const std::vector<FrameOutput> muted = PlayFile(path, kSongFrames, -1, kChFds);
  int differing = 0;
  for (int f = 0; f < kSongFrames; ++f) differing += all[f].samples != muted[f].samples ? 1 : 0;
  EXPECT_GT(differing, kSongFrames * 9 / 10);
}

TEST(SharedFiles, Vrc6SawVolumeFollowsItsRateAtThePitchOfItsPeriod) {
  BRIMTONE_SHARED_NSF_OR_SKIP(path, "bhop_saw_vol_test.nsf");
  // The file steps the sawtooth's rate from 63 down, one step a frame.
  const std::vector<FrameOutput> output = PlayFile(path, 300);
  ASSERT_EQ(output.size(), 300u);
  int levelsChecked = 0, pitchesChecked = 0;
  std::vector<int16_t> block;  // consecutive frames of one period, ramps that do not wrap
  int blockFrames = 0;
  for (size_t f = 1; f < output.size(); ++f) {
    const Vrc6Saw& before = output[f - 1].vrc6.saw;
    const Vrc6Saw& saw = output[f].vrc6.saw;
    const std::vector<int16_t>& samples = output[f].samples;
    const bool steady = saw.enabled != 0 && before.enabled != 0 && saw.period == before.period &&
                        saw.rate <= 42 && before.rate <= 42;
    if (!steady) {
      block.clear();
      blockFrames = 0;
      continue;
    }
    // The ramp tops out at 6 * rate; the frame may still begin on the rate
    // before.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    const int a = saw.tableLeft[6 * saw.rate >> 3], b = saw.tableLeft[6 * before.rate >> 3];
    EXPECT_GE(*high - *low, std::min(a, b)) << "frame " << f;
    EXPECT_LE(*high - *low, std::max(a, b)) << "frame " << f;
    ++levelsChecked;

    // One sawtooth cycle is 14 * (period + 1) cycles.
    block.insert(block.end(), samples.begin(), samples.end());
    if (saw.rate >= 8 && ++blockFrames == 10) {
      EXPECT_NEAR(RampFrequency(block), 1789772.75 / (14.0 * (saw.period + 1)), 0.5)
          << "frames up to " << f;
      ++pitchesChecked;
      block.clear();
      blockFrames = 0;
    }
  }
  EXPECT_GT(levelsChecked, 50);
  EXPECT_GT(pitchesChecked, 4);
}

TEST(SharedFiles, FullVolumeTonesSoundAtThePitchTheCodeWrites) {
  // Each file holds a full-volume tone for a while; its frequency in Hz from
  // what the code wrote, or 0 while it is silent.
  struct Case {
    const char* file;
    double (*tone)(const FrameOutput&);
    int peakToPeak;  // at the program's gains
  } cases[] = {
      {"db_vrc6.nsf",
       [](const FrameOutput& f) {
         const Vrc6Pulse& p = f.vrc6.pulse[0];
         return p.enabled != 0 && p.volume == 15 ? 1789772.75 / (16.0 * (p.period + 1)) : 0.0;
       },
       2 * 6144},
      {"db_n163.nsf",
       [](const FrameOutput& f) {
         return f.n163Volume == 15
                    ? 1789772.75 * f.n163Frequency / (983040.0 * f.n163Voices * f.n163Length)
                    : 0.0;
       },
       5398 + 6169},
      // A square wave of 32 steps at 63 and 32 at 0, at full volume.
      {"db_fds.nsf",
       [](const FrameOutput& f) {
         return !f.fdsHalted && f.fdsVolume == 32 && f.fdsMaster == 0
                    ? 1789772.75 * f.fdsPitch / 4194304.0
                    : 0.0;
       },
       13387 + 13819},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    BRIMTONE_SHARED_NSF_OR_SKIP(path, c.file);
    const std::vector<FrameOutput> output = PlayFile(path, 900);
    ASSERT_EQ(output.size(), 900u);
    int blocks = 0;
    std::vector<int16_t> block;
    int blockFrames = 0;
    for (size_t f = 1; f + 1 < output.size(); ++f) {
      const double frequency = c.tone(output[f]);
      // Frames whole inside the tone: the one before and after play it too.
      if (frequency == 0 || c.tone(output[f - 1]) != frequency ||
          c.tone(output[f + 1]) != frequency) {
        block.clear();
        blockFrames = 0;
        continue;
      }
      const std::vector<int16_t>& samples = output[f].samples;
      const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
      EXPECT_EQ(*high - *low, c.peakToPeak) << "frame " << f;
      block.insert(block.end(), samples.begin(), samples.end());
      if (++blockFrames == 10) {
        EXPECT_NEAR(Fundamental(block), frequency, frequency * 0.0005) << "frames up to " << f;
        ++blocks;
        block.clear();
        blockFrames = 0;
      }
    }
    EXPECT_GE(blocks, 10);
  }
}

// The RMS of a tone's stretch, its AC part only: of the frames that sound
// (above 30 % of the loudest frame's RMS), those whose neighbours sound too.
double StretchRms(const std::vector<FrameOutput>& output) {
  std::vector<double> rms;
  for (const FrameOutput& frame : output) {
    const std::vector<int16_t>& x = frame.samples;
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
    double sum = 0;
    for (const int16_t s : x) sum += (s - mean) * (s - mean);
    rms.push_back(std::sqrt(sum / static_cast<double>(x.size())));
  }
  const double loudest = *std::max_element(rms.begin(), rms.end());
  auto sounds = [&](size_t f) { return rms[f] > 0.3 * loudest; };
  double power = 0;
  int frames = 0;
  for (size_t f = 1; f + 1 < rms.size(); ++f) {
    if (!sounds(f - 1) || !sounds(f) || !sounds(f + 1)) continue;
    power += rms[f] * rms[f];
    ++frames;
  }
  EXPECT_GE(frames, 100);
  return frames > 0 ? std::sqrt(power / frames) : 0;
}

// The files alternate a full-volume 2A03 square with the chip's tone; the
// tone against the square, as recordings of the hardware were compared.
TEST(SharedFiles, ExpansionTonesSitAtTheirLevelsAgainstTheSquare) {
  struct Case {
    const char* file;
    int first, last;  // the chip's mixing channels
    double decibels;  // the tone's RMS against the square's
  } cases[] = {
      {"db_fds.nsf", kChFds, kChFds, 6.9},
      {"db_5b.nsf", kChS5bFirst, kChS5bFirst + 2, -2.5},
      {"db_vrc7.nsf", kChVrc7First, kChVrc7First + 5, 12.0},
      // Their written levels: the same as the square's.
      {"db_vrc6.nsf", kChVrc6Pulse1, kChVrc6Saw, 0.0},
      {"db_mmc5.nsf", kChMmc5Square1, kChMmc5Pcm, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    BRIMTONE_SHARED_NSF_OR_SKIP(path, c.file);
    // Each voice on its own, as the mix without its DMC offset would give it.
    const double square = StretchRms(PlayFile(path, 1200, kChSquare1));
    const double tone = StretchRms(PlayChannels(
        path, 1200, [&](int channel) { return channel >= c.first && channel <= c.last; }));
    ASSERT_GT(square, 1000);
    EXPECT_NEAR(20 * std::log10(tone / square), c.decibels, 0.5);
  }
}

// The frequency of a periodic wave of any shape: the lag near a whole
// number of periods of expected that best matches the wave with itself,
// placed between samples and divided by those periods.
double PeriodicFrequency(const std::vector<int16_t>& samples, double expected) {
  const double period = kRate / expected;
  const int cycles = std::max(1, static_cast<int>(2000 / period));
  const int centre = static_cast<int>(std::lround(cycles * period));
  const int reach = static_cast<int>(period / 3) + 1;
  const int window = static_cast<int>(samples.size()) - centre - reach;
  if (window < 1000) return 0;
  auto match = [&](int lag) {
    double sum = 0;
    for (int i = 0; i < window; ++i) {
      const double d = samples[static_cast<size_t>(i)] - samples[static_cast<size_t>(i + lag)];
      sum += d * d;
    }
    return -sum;
  };
  int best = centre;
  double bestMatch = match(centre);
  for (int lag = centre - reach; lag <= centre + reach; ++lag) {
    if (const double m = match(lag); m > bestMatch) {
      best = lag;
      bestMatch = m;
    }
  }
  const double before = match(best - 1), after = match(best + 1);
  const double curve = before - 2 * bestMatch + after;
  const double offset = curve < 0 ? 0.5 * (before - after) / curve : 0;
  return cycles * kRate / (best + offset);
}

// The fundamental a held VRC7 note sounds at: the F-number's frequency
// times the multipliers' common factor (both operators' partials are its
// multiples).
double Vrc7Pitch(const Vrc7Channel& channel, const uint8_t* custom) {
  const uint8_t* patch =
      channel.instrument == 0 ? custom : vrc7::kInstrumentRom[channel.instrument];
  const int mod = vrc7::kMultiplierTimesTwo[patch[0] & 15];
  const int car = vrc7::kMultiplierTimesTwo[patch[1] & 15];
  const double fs = 3579545.0 / 72.0;
  return fs * channel.fnum * std::pow(2.0, channel.block - 19) * std::gcd(mod, car) / 2.0;
}

// The notes held for at least eight frames, as frames [start, end): each
// starts at a frame whose predecessor holds its note too, and runs through
// the last frame that holds it. holds(note, f): frame f holds the note that
// frame note sounds.
template <typename Holds>
std::vector<std::pair<size_t, size_t>> HeldNotes(const std::vector<FrameOutput>& output,
                                                 Holds holds) {
  std::vector<std::pair<size_t, size_t>> notes;
  for (size_t start = 1; start < output.size();) {
    if (!holds(output[start], output[start - 1])) {
      ++start;
      continue;
    }
    size_t end = start + 1;
    while (end < output.size() && holds(output[start], output[end])) ++end;
    if (end - start >= 8) notes.emplace_back(start, end);
    start = end;
  }
  return notes;
}

// Each FM voice of the demo, heard alone, and the shared file's tone: every
// note held for at least eight frames sounds within 5 cents of the pitch its
// F-number and block give.
TEST(Vrc7Files, HeldNotesSoundAtThePitchTheirFnumberGives) {
  struct Case {
    std::string path;
    int channel;  // the chip's
    int frames;
    int notes;  // held notes to be found, at least
  };
  std::vector<Case> cases = {{test::DemoPath("vrc7_demo.nsf"), 0, 300, 8},
                             {test::DemoPath("vrc7_demo.nsf"), 1, 300, 6},
                             {test::DemoPath("vrc7_demo.nsf"), 2, 300, 3}};
  if (const std::string shared = test::SharedNsfPath("db_vrc7.nsf"); !shared.empty()) {
    cases.push_back({shared, 0, 450, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " channel " + std::to_string(c.channel));
    const std::vector<FrameOutput> output = PlayFile(c.path, c.frames, kChVrc7First + c.channel);
    ASSERT_EQ(output.size(), static_cast<size_t>(c.frames)) << "not loaded";
    EXPECT_EQ(machine.header.expansion, 2);
    // The same key, F-number and patch.
    const auto holds = [&](const FrameOutput& note, const FrameOutput& f) {
      const Vrc7Channel& held = note.vrc7[c.channel];
      const Vrc7Channel& ch = f.vrc7[c.channel];
      return ch.keyOn != 0 && ch.fnum == held.fnum && ch.block == held.block &&
             ch.instrument == held.instrument;
    };
    const auto notes = HeldNotes(output, holds);
    for (const auto& [start, end] : notes) {
      // The attack's first frames left out.
      const std::vector<int16_t> samples = SamplesOf(output, start + 2, end - 1);
      const double expected = Vrc7Pitch(output[start].vrc7[c.channel], output[start].vrc7Custom);
      EXPECT_NEAR(Cents(PeriodicFrequency(samples, expected), expected), 0.0, 5.0)
          << "frames " << start << "-" << end << ", " << expected << " Hz";
    }
    EXPECT_GE(static_cast<int>(notes.size()), c.notes);
  }
}

// The pitch a 5B channel's written period gives, CPU / (32 x period), or 0
// while its tone is off or silent.
double S5bPitch(const FrameOutput& f, int channel) {
  const uint8_t* r = f.s5bRegisters;
  const bool toneOn = (r[7] & (1 << channel)) == 0;
  const bool loud = (r[8 + channel] & 0x1F) != 0;
  const int period = r[2 * channel] | ((r[2 * channel + 1] & 0x0F) << 8);
  return toneOn && loud ? 1789772.75 / (32.0 * std::max(period, 1)) : 0.0;
}

// Each channel of the 5B demo that holds notes, heard alone, and the shared
// file's tone: every note held for at least eight frames sounds within 5
// cents of the pitch its period gives.
TEST(S5bFiles, HeldNotesSoundAtThePitchTheirPeriodGives) {
  struct Case {
    std::string path;
    int channel;  // the chip's
    int frames;
    int notes;  // held notes to be found, at least
  };
  std::vector<Case> cases = {{test::DemoPath("s5b_demo.nsf"), 0, 300, 6},
                             {test::DemoPath("s5b_demo.nsf"), 1, 300, 5}};
  if (const std::string shared = test::SharedNsfPath("db_5b.nsf"); !shared.empty()) {
    cases.push_back({shared, 0, 450, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " channel " + std::to_string(c.channel));
    const std::vector<FrameOutput> output = PlayFile(c.path, c.frames, kChS5bFirst + c.channel);
    ASSERT_EQ(output.size(), static_cast<size_t>(c.frames)) << "not loaded";
    EXPECT_EQ(machine.header.expansion, 32);
    // The same period, sounding.
    const auto holds = [&](const FrameOutput& note, const FrameOutput& f) {
      const double pitch = S5bPitch(note, c.channel);
      return pitch != 0 && S5bPitch(f, c.channel) == pitch;
    };
    const auto notes = HeldNotes(output, holds);
    for (const auto& [start, end] : notes) {
      const std::vector<int16_t> samples = SamplesOf(output, start + 1, end - 1);
      const double pitch = S5bPitch(output[start], c.channel);
      EXPECT_NEAR(Cents(Fundamental(samples), pitch), 0.0, 5.0)
          << "frames " << start << "-" << end << ", " << pitch << " Hz";
    }
    EXPECT_GE(static_cast<int>(notes.size()), c.notes);
  }
}

}  // namespace
}  // namespace brimtone
