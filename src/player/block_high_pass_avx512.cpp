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

BRIMTONE_AVX512 inline __m512i Steps(const int32_t* input, __m512i& last) {
  const __m256i high = _mm256_set1_epi32(BlockHighPass::kInputLimit);
  const __m256i low = _mm256_set1_epi32(-BlockHighPass::kInputLimit);
  const __m256i narrow = _mm256_min_epi32(
      _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(input)), low), high);
  const __m512i x = _mm512_cvtepi32_epi64(narrow);
  const __m512i steps = _mm512_sub_epi64(x, _mm512_alignr_epi64(x, last, 7));
  last = x;
  return steps;
}

template <bool kUnity>
BRIMTONE_AVX512 inline void Store(__m512i product, __m512i gains, uint8_t* out) {
  __m512i whole;
  if constexpr (kUnity) {
    whole = _mm512_srai_epi64(_mm512_add_epi64(product, _mm512_set1_epi64(int64_t{1} << 35)), 36);
  } else {
    whole = _mm512_srai_epi64(_mm512_add_epi64(_mm512_mullo_epi64(State(product), gains),
                                               _mm512_set1_epi64(int64_t{1} << 31)),
                              32);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtsepi64_epi16(whole));
}

BRIMTONE_AVX512 inline int64_t Lane7(__m512i v) {
  return _mm_extract_epi64(_mm512_extracti64x2_epi64(v, 3), 1);
}

// Sixteen samples a block, as two vectors of eight.
template <bool kUnity>
BRIMTONE_AVX512 void Blocks(int64_t& stateOut, int32_t& lastInput, const int64_t* decays,
                            const int32_t* growths, const int32_t* input, int blocks, int32_t gain,
                            uint8_t* out) {
  static_assert(BlockHighPass::kBlockSamples == 16);
  const __m512i decayLow = _mm512_loadu_si512(decays);
  const __m512i decayHigh = _mm512_loadu_si512(decays + 8);
  const __m512i growthLow =
      _mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(growths)));
  const __m512i growthHigh =
      _mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(growths + 8)));
  const __m512i gains = _mm512_set1_epi64(gain);
  const __m512i lane7 = _mm512_set1_epi64(7);
  const int64_t lastDecay = decays[15];
  // In a local, which the stores of the samples cannot alias: the chain
  // then stays in a register.
  int64_t state = stateOut;
  __m512i last = _mm512_set1_epi64(lastInput);
  for (int b = 0; b < blocks; ++b) {
    const int32_t* in = input + 16 * b;
    const __m512i low = SumsUpTo(_mm512_mul_epi32(Steps(in, last), growthLow));
    __m512i high = SumsUpTo(_mm512_mul_epi32(Steps(in + 8, last), growthHigh));
    high = _mm512_add_epi64(high, _mm512_permutexvar_epi64(lane7, low));
    const __m512i sumsLow = _mm512_srai_epi64(low, 8);
    const __m512i sumsHigh = _mm512_srai_epi64(high, 8);
    const __m512i from = _mm512_set1_epi64(state);
    Store<kUnity>(_mm512_mullo_epi64(decayLow, _mm512_add_epi64(from, sumsLow)), gains,
                  out + 32 * b);
    Store<kUnity>(_mm512_mullo_epi64(decayHigh, _mm512_add_epi64(from, sumsHigh)), gains,
                  out + 32 * b + 16);
    // The next block's state on the scalar chain, from the last lane's sum,
    // which does not wait on the state; the product's sign is the sum's.
    const int64_t total = state + Lane7(sumsHigh);
    const int64_t toZero = (total >> 63) & ((int64_t{1} << 20) - 1);
    state = (lastDecay * total + toZero) >> 20;
  }
  stateOut = state;
  lastInput = static_cast<int32_t>(Lane7(last));
}

}  // namespace

void FilterBlocksAvx512(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                        uint8_t* out) {
  if (gain == (1 << 16)) {
    Blocks<true>(filter.state_, filter.lastInput_, filter.decay_, filter.growth_, input, blocks,
                 gain, out);
  } else {
    Blocks<false>(filter.state_, filter.lastInput_, filter.decay_, filter.growth_, input, blocks,
                  gain, out);
  }
}

}  // namespace brimtone

#endif
