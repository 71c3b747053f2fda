#include "sound/render/segment_mix.h"

#if BRIMTONE_MIX_AVX2
#include <immintrin.h>

#include <cstring>

namespace brimtone {

namespace {

// Eight lanes of changes become eight levels: each lane the sum of the
// lanes up to it and of everything before, which carry holds in every lane.
// The eight's own total is spread from their sums before carry joins, so
// that from one eight to the next carry waits on one addition alone.
BRIMTONE_AVX2 inline __m256i AddUp(__m256i steps, __m256i& carry) {
  steps = _mm256_add_epi32(steps, _mm256_slli_si256(steps, 4));
  steps = _mm256_add_epi32(steps, _mm256_slli_si256(steps, 8));
  // So far each half on its own: the high one also takes the low one's sum.
  const __m256i lowSum = _mm256_shuffle_epi32(steps, 0xFF);
  steps = _mm256_add_epi32(steps, _mm256_permute2x128_si256(lowSum, lowSum, 0x08));
  const __m256i total = _mm256_permutevar8x32_epi32(steps, _mm256_set1_epi32(7));
  steps = _mm256_add_epi32(steps, carry);
  carry = _mm256_add_epi32(carry, total);
  return steps;
}

// trunc(level x gain) in each lane, the product in double precision.
BRIMTONE_AVX2 inline __m256i Attenuate(__m256i level, __m256d gainLow, __m256d gainHigh) {
  const __m256d low = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(level)), gainLow);
  const __m256d high =
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(level, 1)), gainHigh);
  return _mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low));
}

// Eight steps, left at zero.
BRIMTONE_AVX2 inline __m256i TakeEight(int32_t* steps) {
  auto* eight = reinterpret_cast<__m256i*>(steps);
  const __m256i taken = _mm256_loadu_si256(eight);
  _mm256_storeu_si256(eight, _mm256_setzero_si256());
  return taken;
}

BRIMTONE_AVX2 inline int32_t Lane0(__m256i carry) {
  return _mm_cvtsi128_si32(_mm256_castsi256_si128(carry));
}

template <Attenuation kAttenuation, int kBits>
BRIMTONE_AVX2 uint8_t* MixMono(SegmentShares& shares, int count, const float* gainTable,
                               uint8_t* out) {
  const float constantGain = gainTable[shares.gainIndex[0] & 0x7F];
  const uint8_t* const gainIndex = shares.gainIndex;
  const __m256d constant = _mm256_set1_pd(static_cast<double>(constantGain));
  int32_t* const triNoise = shares.triNoise.stepLeft;
  int32_t* const rest = shares.rest.stepLeft;
  __m256i triNoiseCarry = _mm256_setzero_si256();
  __m256i restCarry = _mm256_setzero_si256();
  // Under one gain, eight samples in which triangle and noise do not move
  // add the attenuated level the eight before ended on (trunc(0 x gain)
  // before the first, as the levels start from 0): only eight with a change
  // are attenuated, so that a held or silent triangle costs nearly nothing.
  __m256i attenuatedLast = _mm256_setzero_si256();
  // Each sample's own gain moves only at the DMC's steps and writes: eight
  // in which neither the gainIndex nor triangle and noise move add the same
  // attenuated level as the last sample before them. lastGains holds that
  // sample's gainIndex eight times (any gain leaves a level of 0 at 0).
  constexpr uint64_t kEightBytes = 0x0101010101010101u;
  uint64_t lastGains = gainIndex[0] * kEightBytes;
  int k = 0;
  // Unrolled, so that the loop's own count and test are shared out.
#pragma GCC unroll 2
  for (; k + 8 <= count; k += 8) {
    __m256i value = AddUp(TakeEight(rest + k), restCarry);
    if constexpr (kAttenuation == Attenuation::kConstant) {
      auto* eight = reinterpret_cast<__m256i*>(triNoise + k);
      const __m256i steps = _mm256_loadu_si256(eight);
      if (_mm256_testz_si256(steps, steps)) {
        value = _mm256_add_epi32(value, attenuatedLast);
      } else {
        _mm256_storeu_si256(eight, _mm256_setzero_si256());
        const __m256i attenuated = Attenuate(AddUp(steps, triNoiseCarry), constant, constant);
        attenuatedLast = _mm256_permutevar8x32_epi32(attenuated, _mm256_set1_epi32(7));
        value = _mm256_add_epi32(value, attenuated);
      }
    } else if constexpr (kAttenuation == Attenuation::kBySample) {
      auto* eight = reinterpret_cast<__m256i*>(triNoise + k);
      const __m256i steps = _mm256_loadu_si256(eight);
      uint64_t gains;
      std::memcpy(&gains, gainIndex + k, 8);
      if (gains == lastGains && _mm256_testz_si256(steps, steps)) {
        value = _mm256_add_epi32(value, attenuatedLast);
      } else {
        _mm256_storeu_si256(eight, _mm256_setzero_si256());
        const __m256i indexes =
            _mm256_and_si256(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<int64_t>(gains))),
                             _mm256_set1_epi32(0x7F));
        const __m256 gain = _mm256_i32gather_ps(gainTable, indexes, 4);
        const __m256d gainLow = _mm256_cvtps_pd(_mm256_castps256_ps128(gain));
        const __m256d gainHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(gain, 1));
        const __m256i attenuated = Attenuate(AddUp(steps, triNoiseCarry), gainLow, gainHigh);
        attenuatedLast = _mm256_permutevar8x32_epi32(attenuated, _mm256_set1_epi32(7));
        lastGains = (gains >> 56) * kEightBytes;  // the eighth, little-endian
        value = _mm256_add_epi32(value, attenuated);
      }
    }
    if constexpr (kBits == 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
      out += 32;
    } else {
      // Clipped to 16 bits; the lanes are little-endian, as the output format.
      const __m128i words =
          _mm_packs_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
      out += 16;
    }
  }
  // The rest one by one, from the levels reached.
  mix_detail::ScalarMix<false, kAttenuation, kBits> tail{shares, gainTable,
                                                         static_cast<double>(constantGain)};
  tail.triNoise[0] = static_cast<uint32_t>(Lane0(triNoiseCarry));
  tail.rest[0] = static_cast<uint32_t>(Lane0(restCarry));
  for (; k < count; ++k) out = tail.Sample(k, out);
  return out;
}

template <int kBits>
uint8_t* MixInAttenuation(SegmentShares& shares, int count, const float* gainTable, uint8_t* out) {
  switch (AttenuationOf(shares)) {
    case Attenuation::kNone:
      return MixMono<Attenuation::kNone, kBits>(shares, count, gainTable, out);
    case Attenuation::kConstant:
      return MixMono<Attenuation::kConstant, kBits>(shares, count, gainTable, out);
    case Attenuation::kBySample:
      break;
  }
  return MixMono<Attenuation::kBySample, kBits>(shares, count, gainTable, out);
}

}  // namespace

uint8_t* MixSegmentAvx2(SegmentShares& shares, int count, const float* gainTable, uint8_t* out,
                        bool wide) {
  return wide ? MixInAttenuation<32>(shares, count, gainTable, out)
              : MixInAttenuation<16>(shares, count, gainTable, out);
}

}  // namespace brimtone

#endif
