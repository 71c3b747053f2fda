#include "sound/render/segment_mix.h"

#if BRIMTONE_MIX_SSE2
#include <emmintrin.h>

namespace brimtone {

namespace {

// Four lanes of changes become four levels: each lane the sum of the lanes up
// to it and of everything before, which carry holds in every lane. The
// four's own total is spread before carry joins, so that from one four to
// the next carry waits on one addition alone.
inline __m128i AddUp(__m128i steps, __m128i& carry) {
  steps = _mm_add_epi32(steps, _mm_slli_si128(steps, 4));
  steps = _mm_add_epi32(steps, _mm_slli_si128(steps, 8));
  const __m128i total = _mm_shuffle_epi32(steps, 0xFF);
  steps = _mm_add_epi32(steps, carry);
  carry = _mm_add_epi32(carry, total);
  return steps;
}

// trunc(level x gain) in each lane, the product in double precision.
inline __m128i Attenuate(__m128i level, __m128d gainLow, __m128d gainHigh) {
  const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(level), gainLow);
  const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(level, 0x0E)), gainHigh);
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

// The gains of four samples: one for all, or each sample's own.
struct Gains {
  __m128d low;
  __m128d high;
};

// Four steps, left at zero.
inline __m128i TakeFour(int32_t* steps) {
  auto* four = reinterpret_cast<__m128i*>(steps);
  const __m128i taken = _mm_loadu_si128(four);
  _mm_storeu_si128(four, _mm_setzero_si128());
  return taken;
}

// One side's groups, four samples at a time.
template <Attenuation kAttenuation>
struct SideMix {
  int32_t* triNoise;
  int32_t* rest;
  __m128i triNoiseCarry = _mm_setzero_si128();
  __m128i restCarry = _mm_setzero_si128();

  __m128i Four(int k, const Gains& gains) {
    __m128i value = AddUp(TakeFour(rest + k), restCarry);
    if constexpr (kAttenuation != Attenuation::kNone) {
      const __m128i level = AddUp(TakeFour(triNoise + k), triNoiseCarry);
      value = _mm_add_epi32(value, Attenuate(level, gains.low, gains.high));
    }
    return value;
  }
};

// Eight values, clipped and stored in the output format, or whole in the
// wide one.
template <int kBits>
inline uint8_t* StoreEight(uint8_t* out, __m128i first, __m128i second) {
  if constexpr (kBits == 32) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    return out + 32;
  }
  const __m128i words = _mm_packs_epi32(first, second);  // clipped to 16 bits
  if constexpr (kBits == 8) {
    const __m128i bytes = _mm_packs_epi16(_mm_srai_epi16(words, 8), words);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80))));
    return out + 8;
  } else {
    // The lanes are little-endian, as the output format.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    return out + 16;
  }
}

template <bool kStereo, Attenuation kAttenuation, int kBits>
uint8_t* Mix(SegmentShares& shares, int count, const float* gainTable, uint8_t* out) {
  const float constantGain = gainTable[shares.gainIndex[0] & 0x7F];
  // Each sample's gain, ready to be read four at a time.
  float sampleGains[kSegmentSamples];
  if constexpr (kAttenuation == Attenuation::kBySample) {
    for (int k = 0; k < count; ++k) sampleGains[k] = gainTable[shares.gainIndex[k] & 0x7F];
  }
  auto gainsAt = [&](int k) {
    if constexpr (kAttenuation == Attenuation::kBySample) {
      const __m128 four = _mm_loadu_ps(sampleGains + k);
      return Gains{_mm_cvtps_pd(four), _mm_cvtps_pd(_mm_movehl_ps(four, four))};
    } else {
      const __m128d all = _mm_set1_pd(static_cast<double>(constantGain));
      return Gains{all, all};
    }
  };
  SideMix<kAttenuation> left{shares.triNoise.stepLeft, shares.rest.stepLeft};
  SideMix<kAttenuation> right{shares.triNoise.stepRight, shares.rest.stepRight};
  // Eight values a block: four frames in stereo, eight samples in mono.
  constexpr int kBlock = kStereo ? 4 : 8;
  int k = 0;
  for (; k + kBlock <= count; k += kBlock) {
    if constexpr (kStereo) {
      const Gains gains = gainsAt(k);
      const __m128i l = left.Four(k, gains);
      const __m128i r = right.Four(k, gains);
      out = StoreEight<kBits>(out, _mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
    } else {
      const __m128i first = left.Four(k, gainsAt(k));
      const __m128i second = left.Four(k + 4, gainsAt(k + 4));
      out = StoreEight<kBits>(out, first, second);
    }
  }
  // The rest one by one, from the levels reached.
  mix_detail::ScalarMix<kStereo, kAttenuation, kBits> tail{shares, gainTable,
                                                           static_cast<double>(constantGain)};
  tail.triNoise[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(left.triNoiseCarry));
  tail.rest[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(left.restCarry));
  tail.triNoise[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(right.triNoiseCarry));
  tail.rest[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(right.restCarry));
  for (; k < count; ++k) out = tail.Sample(k, out);
  return out;
}

}  // namespace

uint8_t* MixSegmentSse2(SegmentShares& shares, int count, const float* gainTable, MixFormat format,
                        uint8_t* out) {
  return MixInMode(shares, format, [&]<bool kStereo, Attenuation kAttenuation, int kBits>() {
    return Mix<kStereo, kAttenuation, kBits>(shares, count, gainTable, out);
  });
}

}  // namespace brimtone

#endif
