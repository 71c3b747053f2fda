/*
 * Checks SpectralSimilarity on synthetic tunes, so that each expected score follows from one known
 * change: volume, pitch, delay, silence or length. Each test builds a reference and a variant,
 * mostly with Tune, and passes both with the sample rate and the largest lag to search. The tests
 * share no state beyond the two constants.
 */
#include "band_similarity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brimtone::bench {
namespace {

constexpr double kRate = 44100;
constexpr int kMaxLag = 2205;  // 50 ms

// A square-wave tune: a new note every 150 ms over a held bass, `seconds`
// long, every pitch multiplied by `pitch`, starting `delay` samples late.
std::vector<float> Tune(double pitch = 1, int delay = 0, double seconds = 3) {
  // Eight notes of 0.15 s repeat every 1.2 s, so the default 3 s hold two and a half rounds.
  const double notes[] = {440, 494, 523, 587, 659, 587, 523, 494};
  std::vector<float> out(static_cast<size_t>(seconds * kRate), 0.0f);
  // Samples before the delay stay zero and the length does not grow, so a late tune loses its last
  // `delay` samples.
  for (size_t i = static_cast<size_t>(delay); i < out.size(); ++i) {
    const double t = static_cast<double>(i - static_cast<size_t>(delay)) / kRate;
    const double lead = notes[static_cast<int>(t / 0.15) % 8] * pitch;
    const double bass = 110 * pitch;
    // The remainder is the phase within one period: the lead is high for half of it, the bass for
    // a quarter. The sum stays between -0.5 and 0.5.
    out[i] = static_cast<float>((std::fmod(t * lead, 1.0) < 0.5 ? 0.3 : -0.3) +
                                (std::fmod(t * bass, 1.0) < 0.25 ? 0.2 : -0.2));
  }
  return out;
}

TEST(SpectralSimilarityTest, IdenticalAndScaledSignalsScoreOneAtLagZero) {
  const std::vector<float> tune = Tune();
  const std::vector<float> quieter = [&] {
    std::vector<float> out = tune;
    for (float& sample : out) sample *= 0.25f;
    return out;
  }();
  for (const auto* other : {&tune, &quieter}) {
    const Similarity same = SpectralSimilarity(tune, *other, kRate, kMaxLag);
    EXPECT_NEAR(same.score, 1.0, 1e-9);
    EXPECT_EQ(same.lagSamples, 0);
  }
}

TEST(SpectralSimilarityTest, PitchShiftsScoreFarLowerAndADetuneOfCentsLittle) {
  const std::vector<float> tune = Tune();
  const struct {
    double pitch;
    double atMost;
  } cases[] = {{1.06, 0.7},  // a semitone up
               {1.12, 0.5},  // a whole tone
               {0.5, 0.5}};  // an octave down
  for (const auto& shift : cases) {
    SCOPED_TRACE(shift.pitch);
    EXPECT_LT(SpectralSimilarity(tune, Tune(shift.pitch), kRate, kMaxLag).score, shift.atMost);
  }
  // 5 cents, the size of a clock rounding between two emulations.
  EXPECT_GT(SpectralSimilarity(tune, Tune(1.003), kRate, kMaxLag).score, 0.98);
}

TEST(SpectralSimilarityTest, SilenceScoresZeroAgainstSoundAndOneAgainstItself) {
  const std::vector<float> silence(3 * static_cast<size_t>(kRate), 0.0f);
  // Exact comparison also rejects a NaN, which a division by zero energy would give.
  EXPECT_EQ(SpectralSimilarity(Tune(), silence, kRate, kMaxLag).score, 0.0);
  EXPECT_EQ(SpectralSimilarity(silence, Tune(), kRate, kMaxLag).score, 0.0);
  EXPECT_EQ(SpectralSimilarity(silence, silence, kRate, kMaxLag).score, 1.0);
}

TEST(SpectralSimilarityTest, ALagWithinTheRangeIsFoundAndForgiven) {
  const std::vector<float> tune = Tune();
  for (const int delay : {441, 1323, -1764}) {  // 10 ms, 30 ms, 40 ms early
    SCOPED_TRACE(delay);
    // Tune cannot start early, so a negative delay is made by delaying the reference: for -1764 it
    // starts 1764 samples late and the lag must come out near -1764.
    const std::vector<float> shifted = delay >= 0 ? Tune(1, delay) : tune;
    const std::vector<float> reference = delay >= 0 ? tune : Tune(1, -delay);
    const Similarity found = SpectralSimilarity(reference, shifted, kRate, kMaxLag);
    EXPECT_GT(found.score, 0.99);
    // 16 samples are about 0.36 ms at this rate.
    EXPECT_NEAR(found.lagSamples, delay, 16);
    // Without the search, the notes' edges fall in different windows.
    EXPECT_LT(SpectralSimilarity(reference, shifted, kRate, 0).score, found.score - 0.02);
  }
}

TEST(SpectralSimilarityTest, SignalsTooShortForTheLagRangeScoreZero) {
  const std::vector<float> tune = Tune(1, 0, 0.1);  // 4410 samples
  // The same signal scores without a lag search, so the zero below comes from the range: 2205
  // samples either way span all 4410.
  EXPECT_GT(SpectralSimilarity(tune, tune, kRate, 0).score, 0.99);
  EXPECT_EQ(SpectralSimilarity(tune, tune, kRate, kMaxLag).score, 0.0);
}

}  // namespace
}  // namespace brimtone::bench
