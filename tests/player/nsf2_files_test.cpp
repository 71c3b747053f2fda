// The shared NSF2 test programs, played through the frame loop as the play
// thread plays them: each one's tones measured from the render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "support/pcm.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

constexpr int kRate = 44100;
constexpr double kNtscClock = 1789772.72;  // Hz

// The 16-bit mono samples of the first seconds; with alone, that mixing
// channel only.
std::vector<int16_t> Play(const std::string& path, double seconds, int alone = -1) {
  test::RecordingHost host;
  host.ScriptAnswers({MessageAnswer::Yes});  // the version question, where it is asked
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  if (!machine.loaded) return {};
  SoundInit();
  SoundSetOutputOptions(1.5f, 1, 0);
  for (int channel = 0; channel < kMixChannelCount; ++channel) {
    sound.ChannelEnable[channel] = alone < 0 || channel == alone;
  }
  FramePlaySetup();
  std::vector<int16_t> samples;
  std::vector<uint8_t> buffer(kBufferBytes);
  while (static_cast<double>(samples.size()) < seconds * kRate) {
    FrameRun(buffer.data(), kBufferBytes);
    const int bytes = FrameEnd();
    for (int i = 0; i + 1 < bytes; i += 2) {
      samples.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
  }
  return samples;
}

// Seconds [from, to) of the take.
std::vector<int16_t> Window(const std::vector<int16_t>& samples, double from, double to) {
  const auto first = static_cast<size_t>(from * kRate);
  const auto last = std::min(samples.size(), static_cast<size_t>(to * kRate));
  return {samples.begin() + static_cast<std::ptrdiff_t>(std::min(first, last)),
          samples.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Power of one frequency (Goertzel, Hann window), per sample.
double Power(const std::vector<int16_t>& samples, double frequency) {
  const double pi = std::acos(-1.0);
  const double coefficient = 2.0 * std::cos(2.0 * pi * frequency / kRate);
  const auto n = static_cast<double>(samples.size());
  double mean = 0;
  for (int16_t sample : samples) mean += sample;
  mean /= n;
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / n);
    const double s0 = (samples[i] - mean) * window + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (n * n);
}

// The strongest frequency between low and high, in 1 Hz steps, refined to
// 0.1 Hz.
double Peak(const std::vector<int16_t>& samples, double low, double high) {
  double best = low, bestPower = -1;
  for (double f = low; f <= high; f += 1.0) {
    if (const double p = Power(samples, f); p > bestPower) bestPower = p, best = f;
  }
  const double around = best;
  for (double f = around - 1.0; f <= around + 1.0; f += 0.1) {
    if (const double p = Power(samples, f); p > bestPower) bestPower = p, best = f;
  }
  return best;
}

bool Silent(const std::vector<int16_t>& samples) {
  return std::all_of(samples.begin(), samples.end(),
                     [&](int16_t sample) { return sample == samples.front(); });
}

double Cents(double frequency, double reference) {
  return 1200.0 * std::log2(frequency / reference);
}

// Every one of the programs plays its error tone, 1100 Hz, on the triangle.
void ExpectNoErrorTone(const std::string& path, double seconds) {
  const std::vector<int16_t> triangle = Play(path, seconds, kChTriangle);
  ASSERT_FALSE(triangle.empty());
  EXPECT_TRUE(Silent(triangle)) << "the triangle sounds: the error tone";
}

// The timer's half-wave: the IRQ handler flips $4011 each time the timer
// passes zero, every reload + 1 cycles.
double TimerSquare(int reload) { return kNtscClock / (2.0 * (reload + 1)); }

TEST(Nsf2Files, IrqTimerPlaysTheSquareThenPlayStepsItsPeriodOnceASecond) {
  BRIMTONE_SHARED_NSF_OR_SKIP(path, "nsf2_irq.nsf");
  const std::vector<int16_t> samples = Play(path, 10.0);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(Nsf2Flags(machine.header), 0x10);
  // INIT loads $07C3; PLAY then steps through the eight reloads of its table
  // at $E000, one a second.
  std::vector<int> reloads;
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const int load = bytes[8] | (bytes[9] << 8);
  const size_t table = 0x80 + 0xE000 - static_cast<size_t>(load);
  ASSERT_LE(table + 16, bytes.size());
  reloads.push_back(0x07C3);
  for (int i = 0; i < 8; ++i)
    reloads.push_back(bytes[table + 2 * i] | (bytes[table + 2 * i + 1] << 8));
  for (int second = 0; second < 9; ++second) {
    SCOPED_TRACE(second);
    const std::vector<int16_t> window = Window(samples, second + 0.2, second + 0.9);
    const double expected = TimerSquare(reloads[second]);
    EXPECT_NEAR(Peak(window, 100.0, 1000.0), expected, expected * 0.003);
  }
  ExpectNoErrorTone(path, 3.0);
}

TEST(Nsf2Files, NonReturningInitPlaysItsToneWhilePlayByNmiPlaysTheOther) {
  BRIMTONE_SHARED_NSF_OR_SKIP(path, "nsf2_init_play.nsf");
  const std::vector<int16_t> samples = Play(path, 3.0);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(Nsf2Flags(machine.header), 0x20);
  const std::vector<int16_t> window = Window(samples, 1.0, 3.0);
  // The INIT loop's 250 Hz and PLAY's 100 Hz, each far above a frequency
  // neither has a partial at.
  const double floor = Power(window, 175.0);
  EXPECT_GT(Power(window, 250.0), 1000 * floor);
  EXPECT_GT(Power(window, 100.0), 1000 * floor);
  ExpectNoErrorTone(path, 2.0);
}

TEST(Nsf2Files, SuppressedPlayLeavesTheInitLoopsToneAlone) {
  BRIMTONE_SHARED_NSF_OR_SKIP(path, "nsf2_init_no_play.nsf");
  const std::vector<int16_t> samples = Play(path, 3.0);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(Nsf2Flags(machine.header), 0x60);
  const std::vector<int16_t> window = Window(samples, 1.0, 3.0);
  EXPECT_NEAR(test::Fundamental(window), 250.0, 1.0);
  EXPECT_LT(Power(window, 100.0), Power(window, 250.0) / 1000) << "PLAY's tone";
  ExpectNoErrorTone(path, 2.0);
}

TEST(Nsf2Files, SawSongsDmcIrqsDrawASawAtEachNotesPitch) {
  BRIMTONE_SHARED_NSF_OR_SKIP(path, "nsf2_saw_song.nsf");
  // The saw alone: the DMC, whose level the IRQ handler resets through $4011
  // and whose one-byte samples ramp it between the IRQs.
  const std::vector<int16_t> samples = Play(path, 8.0, kChDmc);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(Nsf2Flags(machine.header), 0x30);
  std::vector<double> pitches;
  for (int second = 0; second < 8; ++second) {
    SCOPED_TRACE(second);
    const std::vector<int16_t> window = Window(samples, second + 0.1, second + 0.6);
    ASSERT_FALSE(Silent(window));
    const double f0 = Peak(window, 50.0, 500.0);
    pitches.push_back(f0);
    // A note of the equal-tempered scale, A4 = 440 Hz: the IRQs come on the
    // console's DMC timing.
    const double cents = Cents(f0, 440.0);
    EXPECT_LT(std::abs(cents - 100.0 * std::round(cents / 100.0)), 15.0) << f0 << " Hz";
    // A saw's partials: every harmonic, the n-th at roughly 1/n of the
    // fundamental's amplitude (a square would have no even ones, a pulse
    // would miss some).
    const double fundamental = Power(window, f0);
    for (int n = 2; n <= 5; ++n) {
      const double relative = std::sqrt(Power(window, n * f0) / fundamental) * n;
      EXPECT_GT(relative, 0.35) << "harmonic " << n << " of " << f0 << " Hz";
      EXPECT_LT(relative, 2.5) << "harmonic " << n << " of " << f0 << " Hz";
    }
  }
  // A melody: more than one pitch.
  std::sort(pitches.begin(), pitches.end());
  EXPECT_GT(pitches.back() / pitches.front(), 1.2);
  ExpectNoErrorTone(path, 4.0);
}

}  // namespace
}  // namespace brimtone
