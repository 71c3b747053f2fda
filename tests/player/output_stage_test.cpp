// The output stage: a level present from the start makes no step, a step
// decays with the corner's time constant, and a held level settles at
// exactly 0 whatever the rate.
#include "player/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "sound/render/host_cpu.h"

namespace brimtone {
namespace {

// The values are sample frames of the given channels.
std::vector<int16_t> Staged(OutputStage& stage, const std::vector<int32_t>& values,
                            int channels = 1) {
  std::vector<uint8_t> bytes(2 * values.size());
  stage.Process(values.data(), static_cast<int>(values.size()) / channels, bytes.data());
  std::vector<int16_t> out(values.size());
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return out;
}

TEST(OutputStageTest, AStepDecaysWithTheCornersTimeConstant) {
  const struct Case {
    OutputFilter filter;
    double cornerHz;
    int rate;
  } cases[] = {{OutputFilter::kFamicom, kFamicomCornerHz, 44100},
               {OutputFilter::kFamicom, kFamicomCornerHz, 48000},
               {OutputFilter::kFamicom, kFamicomCornerHz, 8000},
               {OutputFilter::kFamicom, kFamicomCornerHz, 192000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    OutputStage stage;
    stage.Configure(c.filter, c.rate, 1, kUnityGain);
    std::vector<int32_t> input(static_cast<size_t>(c.rate), 20000);
    input[0] = -12096;  // where the mix starts: the first output is 0
    const std::vector<int16_t> out = Staged(stage, input);
    EXPECT_EQ(out[0], 0);
    const int step = 20000 + 12096;
    EXPECT_NEAR(out[1], step,
                step * (1 - std::exp(-2 * std::numbers::pi * c.cornerHz / c.rate)) + 1);
    // The first sample at or below 1/e of the step.
    size_t below = 1;
    while (below < out.size() && out[below] > step / std::numbers::e) ++below;
    const double tau = c.rate / (2 * std::numbers::pi * c.cornerHz);
    EXPECT_NEAR(static_cast<double>(below - 1), tau, 1.0);
  }
}

TEST(OutputStageTest, AHeldLevelSettlesAtExactlyZero) {
  for (const OutputFilter filter : {OutputFilter::kFamicom, OutputFilter::kNes}) {
    for (const int rate : {8000, 44100, 192000}) {
      for (const int32_t level : {1, -1, 32767, -40000, 250000}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(filter) << " " << rate << " " << level);
        OutputStage stage;
        stage.Configure(filter, rate, 2, GainForDecibels(20));
        // A tone, then the level held for two seconds on both sides.
        std::vector<int32_t> input(static_cast<size_t>(4 * rate));
        for (size_t i = 0; i < input.size(); ++i) {
          input[i] = i < static_cast<size_t>(rate) ? ((i / 50) % 2 ? 9000 : -9000) : level;
        }
        const std::vector<int16_t> out = Staged(stage, input, 2);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        const std::vector<int16_t> tail(out.end() - rate, out.end());
        EXPECT_EQ(tail, std::vector<int16_t>(static_cast<size_t>(rate), 0));
      }
    }
  }
}

// The front-loader's chain at the highest tone a rate holds: the two
// high-passes, and the 14 kHz low-pass only above 28 kHz.
TEST(OutputStageTest, TheNesLowPassActsWhereTheRateHasRoomForIt) {
  const struct Case {
    int rate;
    bool lowPass;
  } cases[] = {{96000, true}, {44100, true}, {28001, true}, {28000, false}, {8000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    auto decay = [&](double hz) { return std::exp(-2 * std::numbers::pi * hz / c.rate); };
    // At half the rate a high-pass passes 2a / (1 + a), a low-pass b / (2 - b).
    auto highPass = [&](double hz) { return 2 * decay(hz) / (1 + decay(hz)); };
    const double b = 1 - decay(kNesHighCornerHz);
    const double gain =
        highPass(kNesLowCornerHz) * highPass(kNesMidCornerHz) * (c.lowPass ? b / (2 - b) : 1.0);
    OutputStage stage;
    stage.Configure(OutputFilter::kNes, c.rate, 1, kUnityGain);
    std::vector<int32_t> input(static_cast<size_t>(c.rate));
    for (size_t i = 1; i < input.size(); ++i) input[i] = i % 2 ? 10000 : -10000;
    const std::vector<int16_t> out = Staged(stage, input);
    EXPECT_NEAR(std::abs(out.back() - out[out.size() - 2]) / 20000.0, gain, 0.001);
  }
}

// The Famicom's high-pass runs in blocks, whole ones through SIMD lanes
// where the host has them: the bytes do not depend on the path, on how the
// input is split into calls, or on where a block falls in a call.
TEST(OutputStageTest, TheFamicomFilterGivesTheSameBytesWhateverThePathOrSplit) {
  std::mt19937 random(33);
  // Music-like swings, steps, values beyond the input limit and silence.
  std::vector<int32_t> input(20000);
  for (size_t i = 0; i < input.size(); ++i) {
    const int32_t tone = static_cast<int32_t>(random() % 60001) - 30000;
    input[i] = i < 5000 ? tone : i < 9000 ? (i / 37 % 2 ? 2000000 : -3000000) : i < 12000 ? 12 : 0;
  }
  for (const int32_t gain : {kUnityGain, GainForDecibels(-40), GainForDecibels(20)}) {
    SCOPED_TRACE(gain);
    // The paths from the widest the host has down to the portable one.
    enum class Path { kAvx512, kAvx2, kPortable };
    auto render = [&](Path path, std::vector<int> splits) {
      avx512TurnedOff = path != Path::kAvx512;
      avx2TurnedOff = path == Path::kPortable;
      OutputStage stage;
      stage.Configure(OutputFilter::kFamicom, 44100, 1, gain);
      std::vector<uint8_t> bytes(2 * input.size());
      size_t at = 0;
      for (size_t call = 0; at < input.size(); ++call) {
        const int frames =
            std::min<int>(splits[call % splits.size()], static_cast<int>(input.size() - at));
        stage.Process(input.data() + at, frames, bytes.data() + 2 * at);
        at += frames;
      }
      avx512TurnedOff = false;
      avx2TurnedOff = false;
      return bytes;
    };
    const std::vector<uint8_t> whole = render(Path::kPortable, {static_cast<int>(input.size())});
    for (const Path path : {Path::kAvx512, Path::kAvx2}) {
      SCOPED_TRACE(static_cast<int>(path));
      EXPECT_EQ(render(path, {static_cast<int>(input.size())}), whole);
      EXPECT_EQ(render(path, {735, 1, 17, 64, 5}), whole);
    }
    EXPECT_EQ(render(Path::kPortable, {3, 16, 33}), whole);
    // Each side of a stereo stage is the mono stage of that side.
    std::vector<int32_t> sides(2 * input.size());
    for (size_t i = 0; i < input.size(); ++i) {
      sides[2 * i] = input[i];
      sides[2 * i + 1] = input[input.size() - 1 - i];
    }
    OutputStage stereo;
    stereo.Configure(OutputFilter::kFamicom, 44100, 2, gain);
    std::vector<uint8_t> both(2 * sides.size());
    for (size_t at = 0; at < input.size(); at += 300) {
      stereo.Process(sides.data() + 2 * at, std::min(300, static_cast<int>(input.size() - at)),
                     both.data() + 4 * at);
    }
    std::vector<uint8_t> left;
    for (size_t i = 0; i < input.size(); ++i)
      left.insert(left.end(), &both[4 * i], &both[4 * i + 2]);
    EXPECT_EQ(left, whole);
    // Silence settles at exactly 0.
    EXPECT_EQ(std::vector<uint8_t>(whole.end() - 4000, whole.end()), std::vector<uint8_t>(4000, 0));
  }
}

TEST(OutputStageTest, NoFilterIsTheMixScaledAndClipped) {
  OutputStage stage;
  stage.Configure(OutputFilter::kNone, 44100, 1, GainForDecibels(-6.0206));
  EXPECT_EQ(Staged(stage, {0, 1000, -1001, 100000, -100000}),
            (std::vector<int16_t>{0, 500, -500, 32767, -32768}));
}

}  // namespace
}  // namespace brimtone
