#include "sound/sample_clock.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brimtone {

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
  // has, so four closes go to a register.
  const int64_t unit = int64_t{1} << shift;
  const auto part = static_cast<uint32_t>(perSample & (unit - 1));
  if (ceiling >= 0 && shift < 32 && unit + count * int64_t{part} <= UINT32_MAX) {
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    const auto whole = static_cast<uint32_t>(perSample >> shift);
    const auto first = static_cast<uint32_t>(ceiling & (unit - 1));
    const auto base = static_cast<uint32_t>(ceiling >> shift);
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
