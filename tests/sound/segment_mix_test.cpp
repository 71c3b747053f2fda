// The segment mix adds each group's changes up into levels, attenuates
// triangle and noise by the DMC's gain, clips and stores. The vector paths
// must store exactly what the portable one does, in every format they take,
// however many samples the segment has.
#include "sound/render/segment_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "sound/apu/voices.h"

namespace brimtone {
namespace {

// 16 and 8 bits in mono and stereo, and the wide 32-bit store of both.
constexpr MixFormat kFormats[] = {{false, false}, {true, false},        {false, true},
                                  {true, true},   {false, false, true}, {true, false, true}};

std::vector<float> GainTable() {
  std::vector<float> gain(128);
  BuildTriNoiseGain(gain.data());
  return gain;
}

// Steps that give the levels wanted, from a level of zero before them.
void SetLevels(int32_t* steps, const std::vector<int32_t>& levels) {
  int32_t last = 0;
  for (size_t k = 0; k < levels.size(); ++k) {
    steps[k] = levels[k] - last;
    last = levels[k];
  }
}

// The steps a mix has used are left at zero, and the others as they were.
void ExpectUsedUp(const SegmentShares& before, const SegmentShares& after, int count,
                  MixFormat format) {
  for (const bool rest : {false, true}) {
    const ShareBuffer& was = rest ? before.rest : before.triNoise;
    const ShareBuffer& is = rest ? after.rest : after.triNoise;
    for (const bool right : {false, true}) {
      const int32_t* steps = right ? was.stepRight : was.stepLeft;
      const int32_t* now = right ? is.stepRight : is.stepLeft;
      const bool mixed = (rest || !before.unattenuated) && (!right || format.stereo);
      const int used = mixed ? count : 0;
      EXPECT_EQ(std::vector<int32_t>(now, now + used), std::vector<int32_t>(used));
      EXPECT_EQ(std::vector<int32_t>(now + used, now + kSegmentSamples),
                std::vector<int32_t>(steps + used, steps + kSegmentSamples));
    }
  }
}

// The mix of a copy of the shares, which the mix uses up.
std::vector<uint8_t> MixPortable(const SegmentShares& shares, int count, MixFormat format) {
  static const std::vector<float> gain = GainTable();
  std::vector<uint8_t> out(8 * kSegmentSamples + 1, 0xAA);
  auto copy = std::make_unique<SegmentShares>(shares);
  const uint8_t* end = MixSegmentPortable(*copy, count, gain.data(), format, out.data());
  ExpectUsedUp(shares, *copy, count, format);
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

TEST(SegmentMixTest, PortableMixAttenuatesClipsAndStores) {
  auto shares = std::make_unique<SegmentShares>();
  // Triangle and noise at +-1000 under gainIndex 64 (0.70125) and the rest
  // at 5, then the rest alone beyond both ends of the range.
  SetLevels(shares->triNoise.stepLeft, {1000, -1000, 0, 0});
  SetLevels(shares->rest.stepLeft, {5, 5, 40000, -40000});
  SetLevels(shares->triNoise.stepRight, {-1000, 0, 0, 0});
  SetLevels(shares->rest.stepRight, {0, 0x1234, 0, 0});
  shares->gainIndex[0] = 64;
  shares->gainConstant = true;
  shares->unattenuated = false;
  // 706 = 701 + 5; -696 = trunc(-701.25) + 5, in 8 bits (-696 >> 8) ^ 0x80.
  EXPECT_EQ(MixPortable(*shares, 4, {false, false}),
            (std::vector<uint8_t>{0xC2, 0x02, 0x48, 0xFD, 0xFF, 0x7F, 0x00, 0x80}));
  EXPECT_EQ(MixPortable(*shares, 2, {true, false}),
            (std::vector<uint8_t>{0xC2, 0x02, 0x43, 0xFD, 0x48, 0xFD, 0x34, 0x12}));
  EXPECT_EQ(MixPortable(*shares, 4, {false, true}), (std::vector<uint8_t>{0x82, 0x7D, 0xFF, 0x00}));
  // The wide store keeps what the others clip, in host order.
  const int32_t whole[] = {706, -696, 40000, -40000};
  std::vector<uint8_t> wide(sizeof whole);
  std::memcpy(wide.data(), whole, sizeof whole);
  EXPECT_EQ(MixPortable(*shares, 4, {false, false, true}), wide);
  // Each sample's own gain: 1.0 at gainIndex 1.
  shares->gainConstant = false;
  shares->gainIndex[1] = 1;
  EXPECT_EQ(MixPortable(*shares, 2, {false, false}),
            (std::vector<uint8_t>{0xC2, 0x02, 0x1D, 0xFC}));
  // Unattenuated: the rest is the whole mix.
  shares->unattenuated = true;
  EXPECT_EQ(MixPortable(*shares, 2, {false, false}),
            (std::vector<uint8_t>{0x05, 0x00, 0x05, 0x00}));
}

// Triangle and noise that hold one level all segment under a DMC at rest
// are attenuated once for the segment: the mix stores what the portable one
// does sample by sample, and a level that moves late is still attenuated
// sample by sample.
TEST(SegmentMixTest, ALevelHeldAllSegmentMixesAsSampleBySample) {
  const std::vector<float> gain = GainTable();
  auto shares = std::make_unique<SegmentShares>();
  std::mt19937 random(33);
  const struct {
    int32_t held;
    int movesAt;  // 0: never
  } cases[] = {{0, 0}, {15000, 0}, {-40001, 0}, {15000, kSegmentSamples - 1}, {0, 5}};
  for (const MixFormat format : kFormats) {
    for (const auto& c : cases) {
      for (const int count : {1, 2, 9, 183, kSegmentSamples}) {
        SCOPED_TRACE(testing::Message() << "stereo " << format.stereo << ", 8-bit "
                                        << format.eightBit << ", wide " << format.wide << ", "
                                        << c.held << " moving at " << c.movesAt << ", " << count);
        for (int32_t* steps : {shares->triNoise.stepLeft, shares->triNoise.stepRight}) {
          std::fill(steps, steps + kSegmentSamples, 0);
          steps[0] = c.held;
          if (c.movesAt > 0) steps[c.movesAt] = 777;
        }
        for (int32_t* steps : {shares->rest.stepLeft, shares->rest.stepRight}) {
          for (int k = 0; k < kSegmentSamples; ++k) {
            steps[k] = random() % 8 == 0 ? static_cast<int32_t>(random() % 20001) - 10000 : 0;
          }
        }
        shares->gainIndex[0] = static_cast<uint8_t>(random() % 128);
        shares->gainConstant = true;
        shares->unattenuated = false;
        const std::vector<uint8_t> expected = MixPortable(*shares, count, format);
        auto used = std::make_unique<SegmentShares>(*shares);
        std::vector<uint8_t> out(expected.size() + 16, 0xAA);
        const uint8_t* end = MixSegment(*used, count, gain.data(), format, out.data());
        ASSERT_EQ(end - out.data(), static_cast<ptrdiff_t>(expected.size()));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + (end - out.data())), expected);
        ExpectUsedUp(*shares, *used, count, format);
      }
    }
  }
}

#if BRIMTONE_MIX_SSE2
struct VectorMix {
  const char* name;
  uint8_t* (*mix)(SegmentShares&, int, const float*, MixFormat, uint8_t*);
};

// The vector mixes this host runs for a format.
std::vector<VectorMix> VectorMixes(MixFormat format) {
  std::vector<VectorMix> mixes = {{"SSE2", MixSegmentSse2}};
#if BRIMTONE_MIX_AVX2
  if (HostHasAvx2() && !format.stereo && !format.eightBit) {
    mixes.push_back({"AVX2", [](SegmentShares& shares, int count, const float* gain,
                                MixFormat mixFormat, uint8_t* out) {
                       return MixSegmentAvx2(shares, count, gain, out, mixFormat.wide);
                     }});
  }
#endif
  return mixes;
}

TEST(SegmentMixTest, VectorMixStoresWhatThePortableOneDoes) {
  const std::vector<float> gain = GainTable();
  auto shares = std::make_unique<SegmentShares>();
  std::mt19937 random(17);
  // Levels that wander in runs and beyond the clipping range on both sides,
  // moving at one sample in oneIn.
  auto fill = [&](int32_t* steps, unsigned oneIn) {
    int32_t last = 0;
    int32_t level = 0;
    for (int k = 0; k < kSegmentSamples; ++k) {
      if (random() % oneIn == 0) level = static_cast<int32_t>(random() % 100001) - 50000;
      steps[k] = level - last;
      last = level;
    }
  };
  const int counts[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 183, 511, kSegmentSamples};
  // Triangle and noise moving often, or seldom, so that many runs of eight
  // samples hold them, under one gain or each sample's own; that moving at
  // every sample, or in runs as a DMC's glides and writes move it, now and
  // then to another index of the same gain (the index's top bit is not read).
  const struct {
    bool unattenuated;
    bool gainConstant;
    unsigned triNoiseOneIn;
    unsigned gainOneIn;
  } attenuations[] = {{true, true, 4, 1},       {false, true, 4, 1},     {false, false, 4, 1},
                      {false, true, 40, 1},     {false, false, 40, 1},   {false, false, 4, 30},
                      {false, false, 40, 30},   {false, false, 40, 300}, {false, false, 5000, 9},
                      {false, false, 5000, 300}};
  for (const MixFormat format : kFormats) {
    for (const auto attenuation : attenuations) {
      for (const int count : counts) {
        SCOPED_TRACE(testing::Message()
                     << "stereo " << format.stereo << ", 8-bit " << format.eightBit << ", wide "
                     << format.wide << ", unattenuated " << attenuation.unattenuated
                     << ", constant gain " << attenuation.gainConstant << ", one in "
                     << attenuation.triNoiseOneIn << ", gain moving one in "
                     << attenuation.gainOneIn << ", " << count);
        fill(shares->triNoise.stepLeft, attenuation.triNoiseOneIn);
        fill(shares->triNoise.stepRight, attenuation.triNoiseOneIn);
        fill(shares->rest.stepLeft, 4);
        fill(shares->rest.stepRight, 4);
        uint8_t index = 0;
        for (uint8_t& sampleIndex : shares->gainIndex) {
          if (random() % attenuation.gainOneIn == 0) index = static_cast<uint8_t>(random());
          if (attenuation.gainOneIn > 1 && random() % 50 == 0) index ^= 0x80;
          sampleIndex = index;
        }
        shares->unattenuated = attenuation.unattenuated;
        shares->gainConstant = attenuation.gainConstant;
        const std::vector<uint8_t> expected = MixPortable(*shares, count, format);
        for (const VectorMix& mix : VectorMixes(format)) {
          SCOPED_TRACE(mix.name);
          auto used = std::make_unique<SegmentShares>(*shares);
          std::vector<uint8_t> out(expected.size() + 16, 0xAA);
          const uint8_t* end = mix.mix(*used, count, gain.data(), format, out.data());
          const auto stored = end - out.data();
          ASSERT_EQ(stored, static_cast<ptrdiff_t>(expected.size()));
          EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + stored), expected);
          // Nothing beyond the segment's samples is touched.
          EXPECT_EQ(std::vector<uint8_t>(out.begin() + stored, out.end()),
                    std::vector<uint8_t>(16, 0xAA));
          ExpectUsedUp(*shares, *used, count, format);
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace brimtone
