#include "player/block_high_pass.h"
#include "sound/render/host_cpu.h"

#if BRIMTONE_HAVE_AVX2_PATHS
#include <immintrin.h>

namespace brimtone {

namespace {

// AVX2 has neither 64-bit products nor 64-bit arithmetic shifts: the
// products are built from 32-bit halves (exact modulo 2^64, and the true
// values fit), the shifts from logical ones and the sign.

// Each lane of v times the lane's small positive factor.
BRIMTONE_AVX2 inline __m256i Times(__m256i factor, __m256i v) {
  const __m256i low = _mm256_mul_epu32(factor, v);
  const __m256i high = _mm256_mul_epu32(factor, _mm256_srli_epi64(v, 32));
  return _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
}

template <int kShift>
BRIMTONE_AVX2 inline __m256i ShiftedRight(__m256i v) {
  const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), v);
  return _mm256_or_si256(_mm256_srli_epi64(v, kShift), _mm256_slli_epi64(negative, 64 - kShift));
}

// The state from each lane's product, truncated toward zero.
BRIMTONE_AVX2 inline __m256i State(__m256i product) {
  const __m256i below = _mm256_set1_epi64x((int64_t{1} << 20) - 1);
  const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), product);
  return ShiftedRight<20>(_mm256_add_epi64(product, _mm256_and_si256(negative, below)));
}

// The four lanes' sums up to each lane, exact.
BRIMTONE_AVX2 inline __m256i SumsUpTo(__m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  v = _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x90), zero, 0x03));
  return _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x40), zero, 0x0F));
}

// Every other entry of eight of a block's table, from the first or the
// second.
template <typename T>
BRIMTONE_AVX2 inline __m256i Alternate(const T* table, int first) {
  return _mm256_set_epi64x(table[first + 6], table[first + 4], table[first + 2], table[first]);
}

// One half of a block's samples as 32 bits in order, from the products of
// its even and odd samples.
template <bool kUnity>
BRIMTONE_AVX2 inline __m256i Whole(__m256i productEven, __m256i productOdd, __m256i gains) {
  if constexpr (kUnity) {
    // (product + 2^35) >> 36, from the high halves.
    const __m256i half = _mm256_set1_epi64x(int64_t{1} << 35);
    const __m256i even = _mm256_srai_epi32(_mm256_add_epi64(productEven, half), 4);
    const __m256i odd = _mm256_srai_epi32(_mm256_add_epi64(productOdd, half), 4);
    return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
  } else {
    const __m256i half = _mm256_set1_epi64x(int64_t{1} << 31);
    const __m256i even = _mm256_add_epi64(Times(gains, State(productEven)), half);
    const __m256i odd = _mm256_add_epi64(Times(gains, State(productOdd)), half);
    return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
  }
}

// Sixteen samples a block in two halves of eight. As in the AVX-512 path,
// the even samples take the low half of each 64-bit lane and the odd ones
// the high half.
template <bool kUnity>
BRIMTONE_AVX2 void Blocks(int64_t& stateOut, int32_t& lastInput, const int64_t* decays,
                          const int32_t* growths, const int32_t* input, int blocks, int32_t gain,
                          uint8_t* out) {
  static_assert(BlockHighPass::kBlockSamples == 16);
  __m256i decayEven[2], decayOdd[2], growthEven[2], growthOdd[2];
  for (int h = 0; h < 2; ++h) {
    decayEven[h] = Alternate(decays + 8 * h, 0);
    decayOdd[h] = Alternate(decays + 8 * h, 1);
    growthEven[h] = Alternate(growths + 8 * h, 0);
    growthOdd[h] = Alternate(growths + 8 * h, 1);
  }
  const __m256i high = _mm256_set1_epi32(BlockHighPass::kInputLimit);
  const __m256i low = _mm256_set1_epi32(-BlockHighPass::kInputLimit);
  const __m256i gains = _mm256_set1_epi64x(gain);
  const __m256i back = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  const int64_t lastDecay = decays[15];
  // The sums stay within 2^50.
  constexpr int64_t kBias = int64_t{1} << 62;
  const __m256i bias = _mm256_set1_epi64x(kBias);
  // In a local, which the stores of the samples cannot alias.
  int64_t state = stateOut;
  // The previous input, in the first of eight rotated lanes.
  __m256i lastRotated = _mm256_set1_epi32(lastInput);
  for (int b = 0; b < blocks; ++b) {
    const int32_t* in = input + 16 * b;
    const __m256i x0 = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), low), high);
    const __m256i x1 = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8)), low), high);
    const __m256i rotated0 = _mm256_permutevar8x32_epi32(x0, back);
    const __m256i rotated1 = _mm256_permutevar8x32_epi32(x1, back);
    const __m256i steps[2] = {_mm256_sub_epi32(x0, _mm256_blend_epi32(rotated0, lastRotated, 0x01)),
                              _mm256_sub_epi32(x1, _mm256_blend_epi32(rotated1, rotated0, 0x01))};
    lastRotated = rotated1;
    __m256i odd[2], pairs[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i even = _mm256_mul_epi32(steps[h], growthEven[h]);
      odd[h] = _mm256_mul_epi32(_mm256_srli_epi64(steps[h], 32), growthOdd[h]);
      pairs[h] = SumsUpTo(_mm256_add_epi64(even, odd[h]));
    }
    pairs[1] = _mm256_add_epi64(pairs[1], _mm256_permute4x64_epi64(pairs[0], 0xFF));
    // The sums shifted right by 8 as the logical shift of the sums plus a
    // bias that makes them positive; the bias, shifted, comes off the state.
    const __m256i from = _mm256_set1_epi64x(state - (kBias >> 8));
    __m256i whole[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i biased = _mm256_add_epi64(pairs[h], bias);
      const __m256i sumsOdd = _mm256_srli_epi64(biased, 8);
      const __m256i sumsEven = _mm256_srli_epi64(_mm256_sub_epi64(biased, odd[h]), 8);
      const __m256i productEven = Times(decayEven[h], _mm256_add_epi64(from, sumsEven));
      const __m256i productOdd = Times(decayOdd[h], _mm256_add_epi64(from, sumsOdd));
      whole[h] = Whole<kUnity>(productEven, productOdd, gains);
    }
    // Packing works within 128-bit halves: the samples come back into
    // order with one permute.
    const __m256i samples = _mm256_permute4x64_epi64(_mm256_packs_epi32(whole[0], whole[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * b), samples);
    // The next block's state on the scalar chain, from the last pair's sum,
    // which does not wait on the state.
    const int64_t total = state + (_mm256_extract_epi64(pairs[1], 3) >> 8);
    state = BlockHighPass::State(lastDecay * total);
  }
  stateOut = state;
  lastInput = _mm256_cvtsi256_si32(lastRotated);
}

}  // namespace

void FilterBlocksAvx2(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                      uint8_t* out) {
  BlockHighPass::ByGain(filter, gain,
                        [&](auto unity, int64_t& state, int32_t& last, const int64_t* decays,
                            const int32_t* growths) {
                          Blocks<decltype(unity)::value>(state, last, decays, growths, input,
                                                         blocks, gain, out);
                        });
}

}  // namespace brimtone

#endif
