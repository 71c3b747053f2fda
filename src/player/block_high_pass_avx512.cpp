#include "player/block_high_pass.h"

#if BRIMTONE_HAVE_AVX512_PATHS
// GCC 12's AVX-512 headers leave the unused lanes of some conversions
// undefined on purpose, and warn of it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

namespace brimtone {

namespace {

#define BRIMTONE_AVX512 [[gnu::target("avx2,avx512f,avx512dq")]]

// The eight lanes' sums up to each lane, exact.
BRIMTONE_AVX512 inline __m512i SumsUpTo(__m512i v) {
  const __m512i zero = _mm512_setzero_si512();
  v = _mm512_add_epi64(v, _mm512_alignr_epi64(v, zero, 7));
  v = _mm512_add_epi64(v, _mm512_alignr_epi64(v, zero, 6));
  return _mm512_add_epi64(v, _mm512_alignr_epi64(v, zero, 4));
}

// The state from each lane's product, truncated toward zero.
BRIMTONE_AVX512 inline __m512i State(__m512i product) {
  const __m512i below = _mm512_set1_epi64((int64_t{1} << 20) - 1);
  return _mm512_srai_epi64(
      _mm512_add_epi64(product, _mm512_and_si512(_mm512_srai_epi64(product, 63), below)), 20);
}

// Every other entry of a block's table, from the first or the second.
template <typename T>
BRIMTONE_AVX512 inline __m512i Alternate(const T* table, int first) {
  return _mm512_set_epi64(table[first + 14], table[first + 12], table[first + 10], table[first + 8],
                          table[first + 6], table[first + 4], table[first + 2], table[first]);
}

BRIMTONE_AVX512 inline int64_t Lane7(__m512i v) {
  return _mm_extract_epi64(_mm512_extracti64x2_epi64(v, 3), 1);
}

// Sixteen samples a block. The even samples take the low half of each
// 64-bit lane, the odd ones the high half: the steps' products come from
// the 32-bit steps as they lie, the sums up to each pair from one scan of
// eight lanes, and the samples go back into order with one blend.
template <bool kUnity>
BRIMTONE_AVX512 void Blocks(int64_t& stateOut, int32_t& lastInput, const int64_t* decays,
                            const int32_t* growths, const int32_t* input, int blocks, int32_t gain,
                            uint8_t* out) {
  static_assert(BlockHighPass::kBlockSamples == 16);
  const __m512i decayEven = Alternate(decays, 0);
  const __m512i decayOdd = Alternate(decays, 1);
  const __m512i growthEven = Alternate(growths, 0);
  const __m512i growthOdd = Alternate(growths, 1);
  const __m512i high = _mm512_set1_epi32(BlockHighPass::kInputLimit);
  const __m512i low = _mm512_set1_epi32(-BlockHighPass::kInputLimit);
  const __m512i gains = _mm512_set1_epi64(gain);
  const __m512i half = _mm512_set1_epi64(kUnity ? int64_t{1} << 35 : int64_t{1} << 31);
  const int64_t lastDecay = decays[15];
  // In a local, which the stores of the samples cannot alias: the chain
  // then stays in a register.
  int64_t state = stateOut;
  __m512i last = _mm512_set1_epi32(lastInput);
  for (int b = 0; b < blocks; ++b) {
    const __m512i x =
        _mm512_min_epi32(_mm512_max_epi32(_mm512_loadu_si512(input + 16 * b), low), high);
    const __m512i steps = _mm512_sub_epi32(x, _mm512_alignr_epi32(x, last, 15));
    last = x;
    const __m512i even = _mm512_mul_epi32(steps, growthEven);
    const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(steps, 32), growthOdd);
    const __m512i pairs = SumsUpTo(_mm512_add_epi64(even, odd));
    const __m512i sumsOdd = _mm512_srai_epi64(pairs, 8);
    const __m512i sumsEven = _mm512_srai_epi64(_mm512_sub_epi64(pairs, odd), 8);
    const __m512i from = _mm512_set1_epi64(state);
    const __m512i productEven = _mm512_mullo_epi64(decayEven, _mm512_add_epi64(from, sumsEven));
    const __m512i productOdd = _mm512_mullo_epi64(decayOdd, _mm512_add_epi64(from, sumsOdd));
    // Each sample as 32 bits, the even ones in the low halves of the lanes,
    // the odd ones in the high halves.
    __m512i wholeEven;
    __m512i wholeOdd;
    if constexpr (kUnity) {
      wholeEven = _mm512_srai_epi64(_mm512_add_epi64(productEven, half), 36);
      wholeOdd = _mm512_srai_epi64(_mm512_add_epi64(productOdd, half), 4);
    } else {
      wholeEven = _mm512_srli_epi64(
          _mm512_add_epi64(_mm512_mullo_epi64(State(productEven), gains), half), 32);
      wholeOdd = _mm512_add_epi64(_mm512_mullo_epi64(State(productOdd), gains), half);
    }
    const __m512i whole = _mm512_mask_blend_epi32(0xAAAA, wholeEven, wholeOdd);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * b), _mm512_cvtsepi32_epi16(whole));
    // The next block's state on the scalar chain, from the last pair's sum,
    // which does not wait on the state; the product's sign is the sum's.
    const int64_t total = state + Lane7(sumsOdd);
    const int64_t toZero = (total >> 63) & ((int64_t{1} << 20) - 1);
    state = (lastDecay * total + toZero) >> 20;
  }
  stateOut = state;
  lastInput = _mm_extract_epi32(_mm512_extracti32x4_epi32(last, 3), 3);
}

}  // namespace

void FilterBlocksAvx512(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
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
