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
  if (!format.stereo && !format.eightBit && HostHasAvx2()) {
    return MixSegmentAvx2(shares, count, gainTable, out, format.wide);
  }
#endif
#if BRIMTONE_MIX_SSE2
  return MixSegmentSse2(shares, count, gainTable, format, out);
#else
  return MixSegmentPortable(shares, count, gainTable, format, out);
#endif
}

}  // namespace brimtone
