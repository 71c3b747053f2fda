#include "sound/render/sample_clock.h"

#include "sound/render/host_cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if BRIMTONE_HAVE_AVX2_PATHS
#include <immintrin.h>
#endif

namespace brimtone {

namespace {

#if BRIMTONE_HAVE_AVX2_PATHS
// As the SSE2 loop below, eight closes at a time; returns how many it laid
// out.
BRIMTONE_AVX2 int LayOutEight(uint32_t base, uint32_t first, uint32_t whole, uint32_t part,
                              int shift, int count, uint32_t* close) {
  const __m128i shiftBy = _mm_cvtsi32_si128(shift);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i parts =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first)),
                       _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(part))));
  __m256i wholes =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(base)),
                       _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(whole))));
  const __m256i partPass = _mm256_set1_epi32(static_cast<int>(8 * part));
  const __m256i wholePass = _mm256_set1_epi32(static_cast<int>(8 * whole));
  int k = 0;
  // Unrolled: the loop's own count and test cost as much as the closes.
#pragma GCC unroll 4
  for (; k + 8 <= count; k += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(close + k),
                        _mm256_add_epi32(wholes, _mm256_srl_epi32(parts, shiftBy)));
    parts = _mm256_add_epi32(parts, partPass);
    wholes = _mm256_add_epi32(wholes, wholePass);
  }
  return k;
}
#endif

}  // namespace

void LayOutClosesPortable(int64_t ceiling, int64_t perSample, int shift, int count,
                          uint32_t* close) {
  for (int k = 0; k < count; ++k) {
    close[k] = static_cast<uint32_t>(ceiling >> shift);
    ceiling += perSample;
  }
}

void LayOutCloses(int64_t ceiling, int64_t perSample, int shift, int count, uint32_t* close) {
#if defined(__SSE2__)
  // In whole cycles and parts of one: with ceiling = C x 2^shift + c and
  // perSample = P x 2^shift + p, close k is C + k x P + ((c + k x p) >>
  // shift). The parts stay within 32 bits for as many closes as a segment
  // has, so four closes go to a register (eight with AVX2).
  const int64_t unit = int64_t{1} << shift;
  const auto part = static_cast<uint32_t>(perSample & (unit - 1));
  if (ceiling >= 0 && shift < 32 && unit + count * int64_t{part} <= UINT32_MAX) {
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    const auto whole = static_cast<uint32_t>(perSample >> shift);
    const auto first = static_cast<uint32_t>(ceiling & (unit - 1));
    const auto base = static_cast<uint32_t>(ceiling >> shift);
#if BRIMTONE_HAVE_AVX2_PATHS
    if (HostHasAvx2()) {
      const int k = LayOutEight(base, first, whole, part, shift, count, close);
      LayOutClosesPortable(ceiling + k * perSample, perSample, shift, count - k, close + k);
      return;
    }
#endif
    const auto lane = [](uint32_t start, uint32_t step) {
      return _mm_setr_epi32(static_cast<int>(start), static_cast<int>(start + step),
                            static_cast<int>(start + 2 * step), static_cast<int>(start + 3 * step));
    };
    __m128i parts = lane(first, part);
    __m128i wholes = lane(base, whole);
    const __m128i partPass = _mm_set1_epi32(static_cast<int>(4 * part));
    const __m128i wholePass = _mm_set1_epi32(static_cast<int>(4 * whole));
    int k = 0;
    for (; k + 4 <= count; k += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(close + k),
                       _mm_add_epi32(wholes, _mm_srl_epi32(parts, shiftBy)));
      parts = _mm_add_epi32(parts, partPass);
      wholes = _mm_add_epi32(wholes, wholePass);
    }
    LayOutClosesPortable(ceiling + k * perSample, perSample, shift, count - k, close + k);
    return;
  }
#endif
  LayOutClosesPortable(ceiling, perSample, shift, count, close);
}

}  // namespace brimtone
