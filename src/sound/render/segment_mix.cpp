#include "sound/render/segment_mix.h"

namespace brimtone {

namespace {

template <bool kStereo, Attenuation kAttenuation, int kBits>
uint8_t* MixPortable(SegmentShares& shares, int count, const float* gainTable, uint8_t* out) {
  mix_detail::ScalarMix<kStereo, kAttenuation, kBits> mix{
      shares, gainTable, static_cast<double>(gainTable[shares.gainIndex[0] & 0x7F])};
  for (int k = 0; k < count; ++k) out = mix.Sample(k, out);
  return out;
}

// Whether steps[from, count) are all 0: a chunk at a time, so that the
// loop vectorizes and a voice that moves is found early.
bool NoSteps(const int32_t* steps, int from, int count) {
  constexpr int kChunk = 64;
  for (int k = from; k < count; k += kChunk) {
    const int end = k + kChunk < count ? k + kChunk : count;
    int32_t any = 0;
    for (int i = k; i < end; ++i) any |= steps[i];
    if (any != 0) return false;
  }
  return true;
}

// With the DMC at rest all segment and triangle and noise holding one level
// (each segment's levels start from 0, so that only their first step is
// not 0), every sample adds the same attenuated level: it goes into the
// rest's first step, and the segment mixes as an unattenuated one.
void FoldSteadyTriNoise(SegmentShares& shares, int count, const float* gainTable, bool stereo) {
  if (shares.unattenuated || !shares.gainConstant || count <= 0) return;
  ShareBuffer& steps = shares.triNoise;
  if (!NoSteps(steps.stepLeft, 1, count) || (stereo && !NoSteps(steps.stepRight, 1, count))) {
    return;
  }
  const auto gain = static_cast<double>(gainTable[shares.gainIndex[0] & 0x7F]);
  auto fold = [&](int32_t& triNoise, int32_t& rest) {
    const auto attenuated = static_cast<int32_t>(triNoise * gain);
    rest = static_cast<int32_t>(static_cast<uint32_t>(rest) + static_cast<uint32_t>(attenuated));
    triNoise = 0;
  };
  fold(steps.stepLeft[0], shares.rest.stepLeft[0]);
  if (stereo) fold(steps.stepRight[0], shares.rest.stepRight[0]);
  shares.unattenuated = true;
}

}  // namespace

uint8_t* MixSegmentPortable(SegmentShares& shares, int count, const float* gainTable,
                            MixFormat format, uint8_t* out) {
  return MixInMode(shares, format, [&]<bool kStereo, Attenuation kAttenuation, int kBits>() {
    return MixPortable<kStereo, kAttenuation, kBits>(shares, count, gainTable, out);
  });
}

uint8_t* MixSegment(SegmentShares& shares, int count, const float* gainTable, MixFormat format,
                    uint8_t* out) {
#if BRIMTONE_MIX_AVX2
  // It passes over triangle and noise where they hold, which is cheaper
  // than looking for a level held all segment first.
  if (!format.stereo && !format.eightBit && HostHasAvx2()) {
    return MixSegmentAvx2(shares, count, gainTable, out, format.wide);
  }
#endif
  FoldSteadyTriNoise(shares, count, gainTable, format.stereo);
#if BRIMTONE_MIX_SSE2
  return MixSegmentSse2(shares, count, gainTable, format, out);
#else
  return MixSegmentPortable(shares, count, gainTable, format, out);
#endif
}

}  // namespace brimtone
